#pragma once
// Seven-segment LED digits: a clock text such as "00:00:00", one digit of a clock, or a number
// with a range (the level and sensitivity readouts). Digits, blank, '-', ':' and '.' are shown;
// any other character shows as a blank cell. Text is right-aligned in `digitCount` cells.

#include <QColor>
#include <QString>
#include <QWidget>

class QPainter;

class LedDisplay : public QWidget {
  Q_OBJECT

 public:
  explicit LedDisplay(QWidget* parent = nullptr);

  // Shows `text` as it is; the number value is left alone.
  void setText(const QString& text);
  QString text() const { return text_; }

  // Number mode: the value is kept within the range and shown as decimal text.
  void setRange(int minimum, int maximum);
  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  void setValue(int value);
  int value() const { return value_; }

  // Cells reserved for the text (0: as many as the text needs); shorter text is padded on the left.
  void setDigitCount(int count);
  int digitCount() const { return digit_count_; }
  void setLitColor(const QColor& color);
  QColor litColor() const { return lit_; }

  // Which of the segments a..g (bits 0..6: top, upper right, lower right, bottom, lower left,
  // upper left, middle) a character lights.
  static int SegmentsOf(QChar c);
  // The text as laid out in the cells, padded to digitCount.
  QString shownText() const;
  // The rectangle of cell `index` of shownText().
  QRectF cellRect(int index) const;

  QSize sizeHint() const override;

 signals:
  void valueChanged(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  static bool IsNarrow(QChar c);
  static qreal Aspect(QChar c);
  qreal margin() const;
  qreal cellHeight() const;
  void drawCell(QPainter& painter, const QRectF& cell, QChar c) const;

  QString text_;
  int minimum_ = -2147483647 - 1;
  int maximum_ = 2147483647;
  int value_ = 0;
  int digit_count_ = 0;
  QColor lit_;
};
