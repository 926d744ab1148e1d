#pragma once
// A segmented LED bar showing a level from 0 to its maximum, with marks for the start and end
// thresholds of voice activation. Levels outside the range are shown at its ends.

#include <QWidget>

class QPainter;

class LevelBar : public QWidget {
  Q_OBJECT

 public:
  explicit LevelBar(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

  void setMaximum(int maximum);
  int maximum() const { return maximum_; }
  // Clamped to 0..maximum.
  void setLevel(int level);
  int level() const { return level_; }
  // A negative threshold hides its mark; others are clamped like the level.
  void setStartLevel(int level);
  int startLevel() const { return start_; }
  void setEndLevel(int level);
  int endLevel() const { return end_; }
  void setOrientation(Qt::Orientation orientation);
  Qt::Orientation orientation() const { return orientation_; }

  // Pixel position along the bar (from its start: left, or bottom when vertical) of a level.
  int pixelFromLevel(int level) const;
  int segmentCount() const;
  int litSegments() const;

  QSize sizeHint() const override;

 signals:
  void levelChanged(int level);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int length() const;
  QRectF segmentRect(int index) const;
  void drawMark(QPainter& painter, int level, const QColor& color) const;

  Qt::Orientation orientation_;
  int maximum_ = 200;
  int level_ = 0;
  int start_ = -1;
  int end_ = -1;
};
