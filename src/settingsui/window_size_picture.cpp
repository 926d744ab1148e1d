/*
 * Draws a small picture of the main window, either the recorder area alone or the full window with
 * its list and status bar, chosen once by the constructor's `full` flag. Both pictures share one
 * fixed size, the full height, so the base picture leaves empty space below it. A left-button
 * release inside the widget emits clicked.
 */
#include "settingsui/window_size_picture.h"

#include "skin/skin_paint.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
// The main window is 412 wide, 188 high in base size and 600 in full size; the drawing keeps
// those proportions at a fifth of the size.
constexpr int kWidth = 412 / 5 * 2;
// Dividing before multiplying truncates: 188 / 5 is 37, so kBaseHeight is 74, kFullHeight is 240,
// and kWidth above is 164.
constexpr int kBaseHeight = 188 / 5 * 2;
constexpr int kFullHeight = 600 / 5 * 2;
}  // namespace

WindowSizePicture::WindowSizePicture(bool full, QWidget* parent) : QWidget(parent), full_(full) {
  setCursor(Qt::PointingHandCursor);
  // sizeHint always uses the full height, so the base and full pictures take the same fixed size.
  setFixedSize(sizeHint());
}

// One spare pixel around the window outline, which starts at (1, 1).
QSize WindowSizePicture::sizeHint() const { return {kWidth + 2, kFullHeight + 2}; }

void WindowSizePicture::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillRect(rect(), palette().window());
  const int height = full_ ? kFullHeight : kBaseHeight;
  const QRect window(1, 1, kWidth - 1, height - 1);
  p.setPen(Qt::black);
  p.setBrush(QColor(0xC0, 0xC0, 0xC0));
  p.drawRect(window);

  // Recorder area: the skin's face with a spectrum, the clock and the transport buttons.
  const QRect recorder(window.left() + 2, window.top() + 2, window.width() - 3, kBaseHeight - 5);
  skin::DrawBevel(p, recorder, false);
  // The spectrum fills half the recorder's width and height, offset to clear the recorder's top.
  const QRect spectrum(recorder.left() + 8, recorder.top() + 18, recorder.width() / 2, recorder.height() / 2);
  p.fillRect(spectrum, skin::kLedBackground);
  const int bars = 12;
  for (int i = 0; i < bars; ++i) {
    // Gives a fixed, uneven pattern of heights from 2 to 11 twelfths: bar 0 is 5/12 of the
    // spectrum height, bar 1 is 2/12, bar 2 is 9/12.
    const int h = spectrum.height() * ((i * 7 + 3) % 10 + 2) / 12;
    const int w = spectrum.width() / bars;
    p.fillRect(spectrum.left() + i * w + 1, spectrum.bottom() - h, w - 2, h, skin::kLedGreen);
  }
  const QRect clock(spectrum.right() + 10, spectrum.top() + 4, recorder.width() / 4, spectrum.height() / 3);
  p.fillRect(clock, skin::kLedBackground);
  p.fillRect(clock.adjusted(3, 3, -3, -3), skin::Unlit(skin::kLedGreen));
  for (int i = 0; i < 4; ++i) {
    const QRect button(recorder.left() + recorder.width() / 3 + i * 14, recorder.bottom() - 14, 12, 10);
    skin::DrawBevel(p, button, false);
  }
  // The base picture ends with the recorder area.
  if (!full_) return;

  // The recent call list: a header and rows, then the status bar.
  p.setBrush(Qt::NoBrush);
  const int list_top = recorder.bottom() + 4;
  // The list stops 16 pixels above the window's bottom, which leaves room for the status bar drawn
  // at bottom - 12.
  const QRect list(window.left() + 3, list_top, window.width() - 5, window.bottom() - list_top - 16);
  p.fillRect(list, Qt::white);
  p.fillRect(QRect(list.left(), list.top(), list.width(), 8), QColor(0xD4, 0xD0, 0xC8));
  p.setPen(QColor(0xD8, 0xD8, 0xD8));
  // Row lines start below the 8-pixel header and repeat every 8 pixels.
  for (int y = list.top() + 16; y < list.bottom(); y += 8) p.drawLine(list.left(), y, list.right(), y);
  p.setPen(Qt::gray);
  p.drawRect(list);
  const QRect status(window.left() + 3, window.bottom() - 12, window.width() - 5, 10);
  p.fillRect(status, QColor(0xD4, 0xD0, 0xC8));
  p.drawRect(status);
}

void WindowSizePicture::mouseReleaseEvent(QMouseEvent* event) {
  // A press that is released outside the widget does not count as a click.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}
