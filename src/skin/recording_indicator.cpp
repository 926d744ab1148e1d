/*
 * A lamp button whose lit_ flag picks its colours. setLit repaints and emits litChanged only on a
 * change. Blinking runs the owned timer, whose timeout calls toggleLit. setBlinking starts the
 * lamp lit and leaves it dark when stopped.
 */
#include "skin/recording_indicator.h"

#include "skin/skin_paint.h"

#include <QFontMetricsF>
#include <QPainter>

RecordingIndicator::RecordingIndicator(QWidget* parent) : QAbstractButton(parent) {
  setCursor(Qt::PointingHandCursor);
  // One second by default; setBlinkInterval changes it.
  timer_.setInterval(1000);
  connect(&timer_, &QTimer::timeout, this, &RecordingIndicator::toggleLit);
}

void RecordingIndicator::setLit(bool lit) {
  if (lit_ == lit) return;
  lit_ = lit;
  update();
  emit litChanged(lit_);
}

void RecordingIndicator::setBlinking(bool blinking) {
  // The timer's running state is the blinking state, so repeating a request changes nothing.
  if (blinking == timer_.isActive()) return;
  if (blinking) {
    setLit(true);
    timer_.start();
  } else {
    timer_.stop();
    setLit(false);
  }
}

QSize RecordingIndicator::sizeHint() const { return {30, 14}; }

void RecordingIndicator::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(rect(), skin::kLedBackground);
  const QColor lamp = lit_ ? skin::kRecordRed : skin::kRecordRed.darker(400);
  // The lamp radius is 32% of the smaller side, so 4.48 for a 14-pixel height.
  const qreal r = qMin(width(), height()) * 0.32;
  const QPointF centre(r + 3, height() / 2.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(lamp);
  painter.drawEllipse(centre, r, r);
  // "REC" as large as fits beside the lamp.
  const QRectF label(centre.x() + r + 2, 0, width() - centre.x() - r - 3, height());
  QFont small = font();
  small.setBold(true);
  // Tries pixel sizes from height - 4 (at least 6) downwards and keeps the first at which "REC"
  // fits. If none fits, the font ends at 5.
  for (int size = qMax(6, height() - 4); size >= 5; --size) {
    small.setPixelSize(size);
    if (QFontMetricsF(small).horizontalAdvance(QStringLiteral("REC")) <= label.width()) break;
  }
  painter.setFont(small);
  painter.setPen(lit_ ? skin::kRecordRed.lighter(130) : skin::kRecordRed.darker(300));
  painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("REC"));
}
