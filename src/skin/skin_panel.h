#pragma once
// The painted background of the recorder area: the skin's face with a bevel, drawn instead of a
// background picture.

#include <QWidget>

class SkinPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SkinPanel(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
