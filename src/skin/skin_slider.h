#pragma once
// A slider in the look of the skin: a sunken track, the filled part up to the value, and a
// bevelled thumb. Horizontal ones grow to the right, vertical ones upward (like a fader).
//
// The signals are QAbstractSlider's: sliderPressed when a drag begins (a press on the thumb, or on
// the track, which first moves the thumb there), sliderMoved while dragging, sliderReleased at the
// end, valueChanged whenever the value changes (also while dragging, unless tracking is off).

#include <QAbstractSlider>

class SkinSlider : public QAbstractSlider {
  Q_OBJECT

 public:
  explicit SkinSlider(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  // Pixel position (along the slider) of the thumb's centre for `value`, and the value whose
  // thumb centre lies nearest `pixel`; values outside the range are clamped.
  int pixelFromValue(int value) const;
  int valueFromPixel(int pixel) const;
  // Length of the thumb along the slider.
  int thumbLength() const;
  QRect thumbRect() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int along(const QPoint& point) const;
  int length() const;
  int thickness() const;
  int dragValue(const QPoint& point) const;

  int grab_offset_ = 0;  // press point minus thumb centre, so the thumb does not jump when grabbed
  int press_pixel_ = 0;
  int press_value_ = 0;
  bool dragging_ = false;
};
