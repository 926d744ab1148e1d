#pragma once
// TfrmLogo: the program's logo, centred on the work area; a click or a key closes it. The picture
// is System/Logo.jpg; without a readable one the logo is drawn.

#include <QPixmap>
#include <QWidget>

class TfrmLogo : public QWidget {
  Q_OBJECT

 public:
  explicit TfrmLogo(QWidget* owner = nullptr);

  // The picture shown: the file's, or the drawn one.
  const QPixmap& picture() const { return picture_; }
  bool fromFile() const { return from_file_; }

  static QPixmap DrawnLogo();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QPixmap picture_;
  bool from_file_ = false;
};
