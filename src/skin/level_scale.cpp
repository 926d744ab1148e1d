/*
 * Draws a dB ruler from sensitivity_ up to 0 with ticks_ evenly spaced ticks. tickValue and
 * tickPixel both divide the index by ticks_ - 1, and setTickCount keeps that divisor at 1 or more,
 * so labels and positions stay in step. On a vertical scale tick 0 is at the bottom; on a
 * horizontal one it is at the left.
 */
#include "skin/level_scale.h"

#include "skin/skin_paint.h"

#include <QPainter>

#include <cmath>

LevelScale::LevelScale(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {}

void LevelScale::setSensitivity(int db) {
  const int bounded = qBound(kMinSensitivity, db, kMaxSensitivity);
  // A value that clamps to the current sensitivity causes no repaint and no signal.
  if (bounded == sensitivity_) return;
  sensitivity_ = bounded;
  update();
  emit sensitivityChanged(sensitivity_);
}

void LevelScale::setTickCount(int count) {
  ticks_ = qMax(2, count);
  update();
}

void LevelScale::setOrientation(Qt::Orientation orientation) {
  orientation_ = orientation;
  updateGeometry();
  update();
}

int LevelScale::tickValue(int index) const {
  // With sensitivity -50 and 11 ticks, tick 0 is -50, tick 5 is -25 and tick 10 is 0.
  return static_cast<int>(std::lround(sensitivity_ * (1.0 - static_cast<double>(index) / (ticks_ - 1))));
}

int LevelScale::tickPixel(int index) const {
  const int margin = 1;
  if (orientation_ == Qt::Vertical) {
    const int span = height() - 1 - 2 * margin;
    // For a height of 82 the span is 79, so tick 0 is at pixel 80 and the last tick at pixel 1.
    return height() - 1 - margin - static_cast<int>(std::lround(static_cast<double>(index) * span / (ticks_ - 1)));
  }
  const int span = width() - 1 - 2 * margin;
  return margin + static_cast<int>(std::lround(static_cast<double>(index) * span / (ticks_ - 1)));
}

QSize LevelScale::sizeHint() const { return orientation_ == Qt::Vertical ? QSize(20, 82) : QSize(180, 20); }

void LevelScale::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QFont small = font();
  small.setPixelSize(7);
  painter.setFont(small);
  const QColor ink = isEnabled() ? skin::kGlyph : skin::kGlyphDisabled;
  const bool vertical = orientation_ == Qt::Vertical;
  // Long ticks at both ends and the middle, short ones between; labels beside every other tick.
  for (int i = 0; i < ticks_; ++i) {
    const int p = tickPixel(i);
    // The middle tick is long only when the tick count is odd; with 11 ticks it is index 5.
    const bool major = i == 0 || i == ticks_ - 1 || 2 * i == ticks_ - 1;
    const int tick = major ? 5 : 3;
    painter.setPen(ink);
    if (vertical) {
      painter.drawLine(width() - tick, p, width() - 1, p);
      // Only even indices get labels: with 11 ticks and sensitivity -50, these read -50, -40 and
      // so on up to 0.
      if (i % 2 == 0)
        painter.drawText(QRect(0, p - 5, width() - 6, 10), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(tickValue(i)));
    } else {
      painter.drawLine(p, height() - tick, p, height() - 1);
      if (i % 2 == 0)
        painter.drawText(QRect(p - 10, 0, 20, height() - 6), Qt::AlignHCenter | Qt::AlignBottom,
                         QString::number(tickValue(i)));
    }
  }
}
