#pragma once
// The recording lamp: a button that is lit (red "REC") or dark, and blinks when asked to. The
// window may also drive it step by step with toggleLit() from a timer of its own.

#include <QAbstractButton>
#include <QTimer>

class RecordingIndicator : public QAbstractButton {
  Q_OBJECT

 public:
  explicit RecordingIndicator(QWidget* parent = nullptr);

  void setLit(bool lit);
  bool isLit() const { return lit_; }
  void toggleLit() { setLit(!lit_); }

  // Blinking toggles the lamp every `interval` ms; stopping leaves it dark.
  void setBlinking(bool blinking);
  bool isBlinking() const { return timer_.isActive(); }
  void setBlinkInterval(int ms) { timer_.setInterval(ms); }
  int blinkInterval() const { return timer_.interval(); }

  QSize sizeHint() const override;

 signals:
  void litChanged(bool lit);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool lit_ = false;
  QTimer timer_;
};
