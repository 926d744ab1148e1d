#pragma once
// A small drawing of the main window in its base size (the recorder area alone) or its full size
// (with the recent call list and the status bar), beside the size choice of the settings dialog.
// A click on it reports `clicked`, so the picture chooses its size like its radio button.

#include <QWidget>

class WindowSizePicture : public QWidget {
  Q_OBJECT

 public:
  explicit WindowSizePicture(bool full, QWidget* parent = nullptr);
  bool full() const { return full_; }
  QSize sizeHint() const override;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool full_;
};
