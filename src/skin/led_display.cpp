/*
 * Paints text as seven-segment LED cells. Text comes in through setText, or through setValue,
 * which clamps the value to the range, formats it and passes it on to setText. setText lays out
 * and repaints only on a real change. Layout runs from shownText (left-padded to digit_count_),
 * through cellHeight (the largest height that fits both sides, given each character's width
 * ratio), to cellRect (right-aligned), and then to drawCell, which paints dots for ':' and '.' and
 * all seven segments for every other character, with the unlit ones dimmed.
 */
#include "skin/led_display.h"

#include "skin/skin_paint.h"

#include <QPainter>
#include <QtMath>

namespace {

// The ratios are fractions of the cell height, so a 20-pixel cell is 12 wide for a digit and 6 for
// ':' or '.'.
constexpr qreal kDigitAspect = 0.6;   // cell width : height of a digit
constexpr qreal kNarrowAspect = 0.3;  // of ':' and '.'
constexpr qreal kMaxMargin = 2;

}  // namespace

LedDisplay::LedDisplay(QWidget* parent) : QWidget(parent), lit_(skin::kLedGreen) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LedDisplay::setText(const QString& text) {
  if (text_ == text) return;
  text_ = text;
  updateGeometry();
  update();
}

void LedDisplay::setRange(int minimum, int maximum) {
  minimum_ = minimum;
  // A maximum below the minimum is raised to it, so an inverted range holds a single value.
  // setValue then re-clamps the current value into the new range.
  maximum_ = qMax(minimum, maximum);
  setValue(value_);
}

void LedDisplay::setValue(int value) {
  const int bounded = qBound(minimum_, value, maximum_);
  // A call that clamps to the value already held still refreshes the text, but emits no
  // valueChanged.
  const bool changed = bounded != value_;
  value_ = bounded;
  setText(QString::number(value_));
  if (changed) emit valueChanged(value_);
}

void LedDisplay::setDigitCount(int count) {
  digit_count_ = qMax(0, count);
  updateGeometry();
  update();
}

void LedDisplay::setLitColor(const QColor& color) {
  lit_ = color;
  update();
}

int LedDisplay::SegmentsOf(QChar c) {
  // Bits: a=1 top, b=2 upper right, c=4 lower right, d=8 bottom, e=16 lower left, f=32 upper left, g=64 middle.
  static constexpr int kDigits[10] = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D, 0x07, 0x7F, 0x6F};
  // The character's offset from '0' indexes the table. A minus lights bit 6, the middle segment,
  // and blank or any other character lights none.
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return kDigits[c.unicode() - '0'];
  if (c == QLatin1Char('-')) return 0x40;
  return 0;
}

bool LedDisplay::IsNarrow(QChar c) { return c == QLatin1Char(':') || c == QLatin1Char('.'); }

QString LedDisplay::shownText() const {
  // With digit count 3, "7" becomes "  7". Text longer than the count is kept whole and takes more
  // cells.
  if (digit_count_ > 0 && text_.size() < digit_count_) return QString(digit_count_ - text_.size(), QLatin1Char(' ')) + text_;
  return text_;
}

qreal LedDisplay::Aspect(QChar c) { return IsNarrow(c) ? kNarrowAspect : kDigitAspect; }

// Small digit boxes get a thinner border, so the digit keeps most of the box.
qreal LedDisplay::margin() const { return qMin(kMaxMargin, qMin(width(), height()) / 10.0); }

qreal LedDisplay::cellHeight() const {
  // As tall as the widget allows, unless the text would then not fit its width.
  qreal aspects = 0;
  for (QChar c : shownText()) aspects += Aspect(c);
  // For a 100 x 20 widget the margin is 2. "00:00" has ratios summing to 2.7, so the height limit
  // is 16 and the width limit is 96 / 2.7 = 35.6, and the cell is 16 high.
  const qreal by_height = height() - 2 * margin();
  // Empty text has no widths to divide by, so the height alone decides.
  if (aspects <= 0) return by_height;
  return qMax<qreal>(1, qMin(by_height, (width() - 2 * margin()) / aspects));
}

QRectF LedDisplay::cellRect(int index) const {
  const QString shown = shownText();
  const qreal h = cellHeight();
  qreal total = 0;
  for (QChar c : shown) total += h * Aspect(c);
  // Right-aligned, as a counter's digits are; centred vertically when the width limits the size.
  qreal x = width() - margin() - total;
  for (int i = 0; i < index && i < shown.size(); ++i) x += h * Aspect(shown[i]);
  // An index past the text is measured as a digit.
  const QChar c = index < shown.size() ? shown[index] : QLatin1Char('8');
  return {x, (height() - h) / 2, h * Aspect(c), h};
}

QSize LedDisplay::sizeHint() const {
  // A fixed 18-pixel height. Empty text is sized as one "0" cell, so the hint is never zero width.
  const int h = 18;
  qreal w = 2 * kMaxMargin;
  const QString shown = shownText().isEmpty() ? QStringLiteral("0") : shownText();
  for (QChar c : shown) w += (h - 2 * kMaxMargin) * Aspect(c);
  return {qCeil(w), h};
}

void LedDisplay::drawCell(QPainter& painter, const QRectF& cell, QChar c) const {
  const QColor on = isEnabled() ? lit_ : lit_.darker(250);
  const QColor off = skin::Unlit(lit_);
  const qreal w = cell.width();
  const qreal h = cell.height();
  // Segments are a ninth of the cell height thick, at least 1 pixel.
  const qreal t = qMax<qreal>(1, h / 9);  // segment thickness
  if (IsNarrow(c)) {
    painter.setBrush(on);
    const qreal dot = t * 1.2;
    const qreal x = cell.center().x() - dot / 2;
    if (c == QLatin1Char(':')) {
      painter.drawRect(QRectF(x, cell.top() + h * 0.3 - dot / 2, dot, dot));
      painter.drawRect(QRectF(x, cell.top() + h * 0.7 - dot / 2, dot, dot));
    } else {
      painter.drawRect(QRectF(x, cell.bottom() - dot, dot, dot));
    }
    return;
  }
  // The segments are inset by 12% of the cell width on each side, which leaves a gap between
  // neighbouring digits.
  const qreal left = cell.left() + w * 0.12;
  const qreal right = cell.right() - w * 0.12;
  const qreal top = cell.top();
  const qreal mid = cell.top() + h / 2;
  const qreal bottom = cell.bottom();
  // Horizontal segments are shortened by t at each end so they do not overlap the vertical ones.
  // Each vertical segment spans half the height less 1.5 t.
  const QRectF segments[7] = {
      {left + t, top, right - left - 2 * t, t},                   // a
      {right - t, top + t, t, mid - top - 1.5 * t},               // b
      {right - t, mid + t / 2, t, bottom - mid - 1.5 * t},        // c
      {left + t, bottom - t, right - left - 2 * t, t},            // d
      {left, mid + t / 2, t, bottom - mid - 1.5 * t},             // e
      {left, top + t, t, mid - top - 1.5 * t},                    // f
      {left + t, mid - t / 2, right - left - 2 * t, t},           // g
  };
  const int lit = SegmentsOf(c);
  for (int i = 0; i < 7; ++i) {
    // Bit i of SegmentsOf selects segments[i], in the order a..g listed above.
    painter.setBrush((lit & (1 << i)) ? on : off);
    painter.drawRect(segments[i]);
  }
}

void LedDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), skin::kLedBackground);
  // With no pen, drawRect fills only the brush, so the segments have no outline.
  painter.setPen(Qt::NoPen);
  const QString shown = shownText();
  for (int i = 0; i < shown.size(); ++i) drawCell(painter, cellRect(i), shown[i]);
}
