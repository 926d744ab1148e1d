/*
 * Draws a level as a row or column of 4-pixel LED segments. setLevel clamps to 0..maximum_, and
 * repaints and signals only on a change. Geometry comes from the widget's length: segmentCount
 * fits segments into the length minus 2, and litSegments and pixelFromLevel scale a level onto
 * those segments. paintEvent draws the segments, then the end and start marks.
 */
#include "skin/level_bar.h"

#include "skin/skin_paint.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kSegmentPitch = 4;  // pixels per segment, gap included
constexpr int kMarkWidth = 2;
}  // namespace

LevelBar::LevelBar(Qt::Orientation orientation, QWidget* parent) : QWidget(parent), orientation_(orientation) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LevelBar::setMaximum(int maximum) {
  maximum_ = qMax(1, maximum);
  // Re-clamps the level, so a lower maximum pulls it down and emits levelChanged.
  setLevel(level_);
  update();
}

void LevelBar::setLevel(int level) {
  const int bounded = qBound(0, level, maximum_);
  // A value that clamps to the current level causes no repaint and no signal.
  if (bounded == level_) return;
  level_ = bounded;
  update();
  emit levelChanged(level_);
}

void LevelBar::setStartLevel(int level) {
  // Any negative level becomes -1, which drawMark skips.
  start_ = level < 0 ? -1 : qMin(level, maximum_);
  update();
}

void LevelBar::setEndLevel(int level) {
  end_ = level < 0 ? -1 : qMin(level, maximum_);
  update();
}

void LevelBar::setOrientation(Qt::Orientation orientation) {
  orientation_ = orientation;
  updateGeometry();
  update();
}

int LevelBar::length() const { return orientation_ == Qt::Horizontal ? width() : height(); }

// A width of 162 gives (162 - 2) / 4 = 40 segments; at least one segment is always kept.
int LevelBar::segmentCount() const { return qMax(1, (length() - 2) / kSegmentPitch); }

int LevelBar::pixelFromLevel(int level) const {
  const int usable = segmentCount() * kSegmentPitch;
  // With maximum 200 and 40 segments, 160 pixels are usable, so level 100 is at pixel 81.
  return 1 + static_cast<int>(std::lround(static_cast<double>(qBound(0, level, maximum_)) * usable / maximum_));
}

int LevelBar::litSegments() const {
  // A segment is lit once the level reaches its far end, rounded to the nearest segment.
  return static_cast<int>(std::lround(static_cast<double>(level_) * segmentCount() / maximum_));
}

QRectF LevelBar::segmentRect(int index) const {
  const qreal start = 1 + index * kSegmentPitch;
  const qreal size = kSegmentPitch - 1;
  // Each segment is 3 pixels long with a 1-pixel gap and is inset 2 pixels across the bar. A
  // vertical bar counts up from the bottom.
  if (orientation_ == Qt::Horizontal) return {start, 2, size, height() - 4.0};
  return {2, height() - start - size, width() - 4.0, size};
}

void LevelBar::drawMark(QPainter& painter, int level, const QColor& color) const {
  if (level < 0) return;
  const int p = pixelFromLevel(level);
  // The vertical case flips the pixel so the mark counts from the bottom, like the segments.
  if (orientation_ == Qt::Horizontal)
    painter.fillRect(QRect(p - kMarkWidth / 2, 0, kMarkWidth, height()), color);
  else
    painter.fillRect(QRect(0, height() - 1 - p - kMarkWidth / 2, width(), kMarkWidth), color);
}

QSize LevelBar::sizeHint() const { return orientation_ == Qt::Horizontal ? QSize(162, 10) : QSize(10, 82); }

void LevelBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), skin::kLedBackground);
  const int count = segmentCount();
  const int lit = litSegments();
  for (int i = 0; i < count; ++i) {
    // The usual meter colours by share of the range: green, then yellow, red at the top.
    const double share = static_cast<double>(i + 1) / count;
    // Colours follow the segment's top end: on 40 segments, 1..24 are green, 25..34 yellow and
    // 35..40 red.
    const QColor colour = share <= 0.6 ? skin::kLedGreen : share <= 0.85 ? skin::kLedYellow : skin::kLedRed;
    painter.fillRect(segmentRect(i), i < lit ? (isEnabled() ? colour : colour.darker(250)) : skin::Unlit(colour));
  }
  // The start mark is drawn last, so it covers the end mark where the two coincide.
  drawMark(painter, end_, skin::kEndMark);
  drawMark(painter, start_, skin::kStartMark);
}
