/*
 * Turns one block of band magnitudes into bar heights and falling peak caps. setBands gives each
 * bar an equal run of bands, takes the strongest one, and shareOf maps it to a 0..1 share of the
 * range from sensitivity_ up to 0 dB. heights_ and peaks_ are resized and reset together in
 * setBarCount, so both always hold one entry per bar. paintEvent draws only the stored shares,
 * through barRect, so the picture changes only after setBands, clear, setBarCount or
 * setSensitivity.
 */
#include "skin/band_display.h"

#include "skin/level_scale.h"
#include "skin/skin_paint.h"

#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPeakFall = 0.04;  // share of the height a peak cap falls per block
}

BandDisplay::BandDisplay(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setBarCount(24);
}

void BandDisplay::setBarCount(int count) {
  // At least one bar, so barRect never divides by a zero count; resizing also drops the old
  // heights and peaks.
  heights_ = QVector<double>(qMax(1, count), 0.0);
  peaks_ = heights_;
  update();
}

void BandDisplay::setSensitivity(int db) {
  sensitivity_ = qBound(LevelScale::kMinSensitivity, db, LevelScale::kMaxSensitivity);
  update();
}

double BandDisplay::shareOf(int magnitude) const {
  if (magnitude <= 0) return 0;
  // Magnitudes above kFullScale are capped to it. With sensitivity -50, 32768 gives 0 dB and a
  // share of 1, and 3277 gives about -20 dB and a share of (-20 + 50) / 50 = 0.6.
  const double db = 20.0 * std::log10(static_cast<double>(std::min(magnitude, kFullScale)) / kFullScale);
  return std::clamp((db - sensitivity_) / -sensitivity_, 0.0, 1.0);
}

void BandDisplay::setBands(std::span<const int> magnitudes) {
  const auto bars = static_cast<std::size_t>(heights_.size());
  const std::size_t bands = magnitudes.size();
  for (std::size_t b = 0; b < bars; ++b) {
    // Each bar covers an equal share of the bands and shows the strongest of them.
    const std::size_t first = b * bands / bars;
    const std::size_t last = std::max(first + 1, (b + 1) * bands / bars);
    int strongest = 0;
    for (std::size_t i = first; i < last && i < bands; ++i) strongest = std::max(strongest, magnitudes[i]);
    const double h = shareOf(strongest);
    const auto k = static_cast<qsizetype>(b);
    heights_[k] = h;
    // The cap jumps up with the bar, but falls by only 0.04 per call, so a full-height cap takes
    // 25 blocks to reach the bottom.
    peaks_[k] = std::max(h, peaks_[k] - kPeakFall);
  }
  update();
}

void BandDisplay::clear() {
  heights_.fill(0.0);
  peaks_.fill(0.0);
  update();
}

QRect BandDisplay::barRect(int index) const {
  const int count = barCount();
  const int left = index * width() / count;
  // right stops one pixel short of the next bar's left edge.
  const int right = (index + 1) * width() / count - 1;  // one pixel gap between bars
  // Shares are scaled to height() - 2, so a full bar leaves the top row free for its peak cap.
  const int h = static_cast<int>(std::lround(heights_[index] * (height() - 2)));
  return {left, height() - 1 - h, qMax(1, right - left), h};
}

QSize BandDisplay::sizeHint() const { return {180, 82}; }

void BandDisplay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), skin::kLedBackground);
  // Faint horizontal lines every tenth of the height, matching the scale's ticks.
  for (int i = 1; i < 10; ++i) {
    const int y = height() - 1 - i * (height() - 2) / 10;
    painter.fillRect(QRect(0, y, width(), 1), skin::Unlit(skin::kLedGreen));
  }
  // The gradient spans the whole widget height, so a short bar shows only green and only a tall
  // one reaches yellow and red.
  QLinearGradient gradient(0, height(), 0, 0);
  gradient.setColorAt(0, skin::kLedGreen);
  gradient.setColorAt(0.6, skin::kLedGreen);
  gradient.setColorAt(0.85, skin::kLedYellow);
  gradient.setColorAt(1, skin::kLedRed);
  const QBrush bar_brush = isEnabled() ? QBrush(gradient) : QBrush(skin::kGlyphDisabled);
  for (int i = 0; i < barCount(); ++i) {
    const QRect bar = barRect(i);
    if (bar.height() > 0) painter.fillRect(bar, bar_brush);
    if (peaks_[i] > 0) {
      // The cap sits one pixel above the bar's top. qMax keeps a full-height cap inside the
      // widget.
      const int y = height() - 2 - static_cast<int>(std::lround(peaks_[i] * (height() - 2)));
      painter.fillRect(QRect(bar.left(), qMax(0, y), bar.width(), 1), skin::kGlyph);
    }
  }
}
