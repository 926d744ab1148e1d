/*
 * A bevelled push or toggle button drawn entirely in paintEvent. The face comes from face_:
 * lightened while hovered (tracked by the enter and leave handlers) and sunken while down or
 * checked. The content is a glyph alone, centred; a glyph in a square at the left followed by the
 * text; or the text alone. sizeHint adds up the same parts.
 */
#include "skin/skin_button.h"

#include <QFontMetrics>
#include <QPainter>

SkinButton::SkinButton(QWidget* parent) : QAbstractButton(parent) {
  // Focus comes only from the Tab key; a mouse click does not take it.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
}

SkinButton::SkinButton(skin::Glyph glyph, QWidget* parent) : SkinButton(parent) { glyph_ = glyph; }

void SkinButton::setGlyph(skin::Glyph glyph) {
  if (glyph_ == glyph) return;
  glyph_ = glyph;
  updateGeometry();
  update();
}

void SkinButton::setFaceColor(const QColor& color) {
  face_ = color;
  update();
}

QSize SkinButton::sizeHint() const {
  const QFontMetrics metrics(font());
  int width = 6;
  if (glyph_ != skin::Glyph::None) width += 16;
  // With a glyph and a 40-pixel text, the width is 6 + 16 + 48 = 70. Both sides are at least 24.
  if (!text().isEmpty()) width += metrics.horizontalAdvance(text()) + 8;
  return {qMax(width, 24), qMax(metrics.height() + 8, 24)};
}

QSize SkinButton::minimumSizeHint() const { return {12, 12}; }

void SkinButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool sunken = isDown() || isChecked();
  QColor face = face_;
  // Hover lightening applies only to an enabled, raised face.
  if (hovered_ && isEnabled() && !sunken) face = face.lighter(115);
  skin::DrawBevel(painter, rect(), sunken, face);

  const QColor ink = isEnabled() ? skin::kGlyph : skin::kGlyphDisabled;
  // Pressed content moves one pixel down and right, as a bitmap button's pressed picture does.
  QRectF content = QRectF(rect()).adjusted(2, 2, -2, -2);
  if (sunken) content.translate(1, 1);
  if (hasFocus()) {
    painter.setPen(QPen(skin::kGlyph, 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // The dotted focus frame is inset by half pixels so its 1-pixel lines fall on whole pixels.
    painter.drawRect(QRectF(rect()).adjusted(2.5, 2.5, -3.5, -3.5));
  }
  if (glyph_ != skin::Glyph::None && text().isEmpty()) {
    skin::DrawGlyph(painter, content, glyph_, ink);
    return;
  }
  if (glyph_ != skin::Glyph::None) {
    // The glyph takes a square as tall as the content area.
    const QRectF glyph_box(content.left(), content.top(), content.height(), content.height());
    skin::DrawGlyph(painter, glyph_box, glyph_, ink);
    // The text is centred in the area right of the glyph.
    content.setLeft(glyph_box.right());
  }
  painter.setPen(ink);
  painter.setFont(font());
  painter.drawText(content, Qt::AlignCenter, text());
}

void SkinButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  // The base handlers still run after the hover state is updated.
  QAbstractButton::enterEvent(event);
}

void SkinButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}
