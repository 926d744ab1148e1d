#pragma once
// A decibel scale with evenly spaced ticks from its sensitivity (the lower end, a negative number
// of dB) up to 0 dB. It sits beside the spectrum, which is drawn against the same range.

#include <QWidget>

class LevelScale : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kMinSensitivity = -90;
  static constexpr int kMaxSensitivity = -9;

  explicit LevelScale(Qt::Orientation orientation = Qt::Vertical, QWidget* parent = nullptr);

  // Kept within kMinSensitivity..kMaxSensitivity.
  void setSensitivity(int db);
  int sensitivity() const { return sensitivity_; }
  void setTickCount(int count);
  int tickCount() const { return ticks_; }
  void setOrientation(Qt::Orientation orientation);

  // The dB value of tick `index` (0 is the lower end), rounded to whole dB.
  int tickValue(int index) const;
  // Pixel position of tick `index` along the scale (from the left, or from the top when vertical).
  int tickPixel(int index) const;

  QSize sizeHint() const override;

 signals:
  void sensitivityChanged(int db);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Qt::Orientation orientation_;
  int sensitivity_ = -50;
  int ticks_ = 11;
};
