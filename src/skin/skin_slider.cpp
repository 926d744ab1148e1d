/*
 * Draws and drives a skin slider on top of QAbstractSlider, which keeps the range, value and
 * signals. Positions are measured along the slider from its left or bottom edge. pixelFromValue
 * and valueFromPixel map between values and thumb-centre pixels, and thumbRect, painting and
 * dragging build on them. A press stores the pixel, value and grab offset that moves and the
 * release read through dragValue, so they act only while dragging_ is set.
 */
#include "skin/skin_slider.h"

#include "skin/skin_paint.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

SkinSlider::SkinSlider(Qt::Orientation orientation, QWidget* parent) : QAbstractSlider(parent) {
  setOrientation(orientation);
  setFocusPolicy(Qt::TabFocus);
  setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed)
                                              : QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding));
}

int SkinSlider::length() const { return orientation() == Qt::Horizontal ? width() : height(); }
int SkinSlider::thickness() const { return orientation() == Qt::Horizontal ? height() : width(); }

// As long as the slider is thick, at least 7, at most half the length (3 as floor of both bounds):
// a 98×11 slider gets 11.
int SkinSlider::thumbLength() const { return qBound(3, qMax(7, thickness()), qMax(3, length() / 2)); }

int SkinSlider::along(const QPoint& point) const {
  // Vertical sliders grow upward: measure from the bottom.
  return orientation() == Qt::Horizontal ? point.x() : height() - 1 - point.y();
}

// Maps the clamped value linearly onto the centre's travel, from half a thumb in to half a thumb
// before the end, in 64 bits so a full int range cannot overflow. With 98 pixels, thumb 11 and
// range 0..100, value 50 gives 5 + round(50 × 87 / 100) = 49; an empty range puts the thumb at the
// start.
int SkinSlider::pixelFromValue(int value) const {
  const int half = thumbLength() / 2;
  const qint64 span = qMax(0, length() - thumbLength());
  const qint64 range = static_cast<qint64>(maximum()) - minimum();
  const qint64 offset = static_cast<qint64>(qBound(minimum(), value, maximum())) - minimum();
  if (range <= 0) return half;
  return half + static_cast<int>(std::llround(static_cast<double>(offset) * span / range));
}

// Clamps the pixel onto the travel first. It does not round-trip: pixel 49 above gives round(44 ×
// 100 / 87) = 51, not 50.
int SkinSlider::valueFromPixel(int pixel) const {
  const int half = thumbLength() / 2;
  const qint64 span = length() - thumbLength();
  const qint64 range = static_cast<qint64>(maximum()) - minimum();
  if (span <= 0 || range <= 0) return minimum();
  const qint64 along_track = std::clamp<qint64>(pixel - half, 0, span);
  return minimum() + static_cast<int>(std::llround(static_cast<double>(along_track) * range / span));
}

// Built from sliderPosition, so the thumb follows a drag even with tracking off; for a vertical
// slider the top edge is the height less the thumb's far end.
QRect SkinSlider::thumbRect() const {
  const int centre = pixelFromValue(sliderPosition());
  const int start = centre - thumbLength() / 2;
  if (orientation() == Qt::Horizontal) return {start, 0, thumbLength(), height()};
  return {0, height() - start - thumbLength(), width(), thumbLength()};
}

QSize SkinSlider::sizeHint() const { return orientation() == Qt::Horizontal ? QSize(98, 11) : QSize(11, 98); }
QSize SkinSlider::minimumSizeHint() const { return orientation() == Qt::Horizontal ? QSize(20, 5) : QSize(5, 20); }

void SkinSlider::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool horizontal = orientation() == Qt::Horizontal;
  // Track: a groove of half the thickness, centred, filled up to the thumb.
  const int groove = qMax(2, thickness() / 2);
  const int inset = (thickness() - groove) / 2;
  const QRect track = horizontal ? QRect(0, inset, width(), groove) : QRect(inset, 0, groove, height());
  painter.fillRect(track, skin::kTrack);
  const QRect thumb = thumbRect();
  const QColor fill = isEnabled() ? skin::kTrackFill : skin::kGlyphDisabled;
  if (horizontal)
    painter.fillRect(QRect(track.left(), track.top(), thumb.center().x() - track.left(), track.height()), fill);
  else
    painter.fillRect(QRect(track.left(), thumb.center().y(), track.width(), track.bottom() - thumb.center().y() + 1), fill);
  painter.setPen(skin::kFaceDark);
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(track.adjusted(0, 0, -1, -1));

  skin::DrawBevel(painter, thumb, isSliderDown(), isEnabled() ? skin::kFaceLight : skin::kFace);
  // A grip line across the thumb.
  painter.setPen(isEnabled() ? skin::kGlyph : skin::kGlyphDisabled);
  const QPoint c = thumb.center();
  if (horizontal)
    painter.drawLine(c.x(), thumb.top() + 2, c.x(), thumb.bottom() - 2);
  else
    painter.drawLine(thumb.left() + 2, c.y(), thumb.right() - 2, c.y());
}

void SkinSlider::mousePressEvent(QMouseEvent* event) {
  // Another button, or a range with one value, passes the press on to the parent.
  if (event->button() != Qt::LeftButton || maximum() == minimum()) {
    event->ignore();
    return;
  }
  const QPoint point = event->position().toPoint();
  press_pixel_ = along(point);
  if (thumbRect().contains(point)) {
    grab_offset_ = press_pixel_ - pixelFromValue(sliderPosition());
    press_value_ = sliderPosition();
  } else {
    grab_offset_ = 0;  // a press on the track brings the thumb there, then drags it
    press_value_ = valueFromPixel(press_pixel_);
  }
  dragging_ = true;
  // Marking the slider down first makes setSliderPosition emit sliderMoved, so a jump to a track
  // press counts as part of the drag.
  setSliderDown(true);
  setSliderPosition(press_value_);
  event->accept();
}

void SkinSlider::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    event->ignore();
    return;
  }
  setSliderPosition(dragValue(event->position().toPoint()));
  event->accept();
}

// Until the pointer moves, the value stays as pressed: many values can share a pixel, and a
// click on the thumb must not nudge it.
int SkinSlider::dragValue(const QPoint& point) const {
  const int pixel = along(point);
  return pixel == press_pixel_ ? press_value_ : valueFromPixel(pixel - grab_offset_);
}

void SkinSlider::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_ || event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  // Setting the position before setSliderDown(false) lets a release with tracking off commit the
  // final position as the value.
  setSliderPosition(dragValue(event->position().toPoint()));
  dragging_ = false;
  setSliderDown(false);
  event->accept();
}
