/*
 * Shows a frameless, always-on-top logo window sized to its picture and centred on the work area
 * of the owner's screen. The picture comes from System/Logo.jpg; if that file cannot be loaded,
 * DrawnLogo paints a 360 by 160 picture instead.
 */
#include "app/logo_window.h"

#include "config/app_path.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

TfrmLogo::TfrmLogo(QWidget* owner) : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("TfrmLogo"));
  setWindowTitle(QStringLiteral("LOGO"));
  // Together with the close in the mouse and key handlers, the window deletes itself after any
  // click or key.
  setAttribute(Qt::WA_DeleteOnClose);
  setCursor(Qt::PointingHandCursor);
  QFont f;
  f.setFamilies({QStringLiteral("굴림체"), QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
  f.setPixelSize(13);
  setFont(f);

  picture_.load(AppPath(QStringLiteral("System"), QStringLiteral("Logo.jpg")));
  from_file_ = !picture_.isNull();
  if (!from_file_) picture_ = DrawnLogo();
  // The window takes the picture's size, so a logo file of any size sets the window's size.
  setFixedSize(picture_.size());

  // The owner's screen is used when there is one; otherwise the primary screen. With neither, the
  // window keeps its default position.
  const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect work = screen->availableGeometry();
    // For example, a 1920-wide work area starting at 0 and a 360-wide logo give x = 960 - 180 =
    // 780.
    move(work.left() + work.width() / 2 - width() / 2, work.top() + work.height() / 2 - height() / 2);
  }
}

QPixmap TfrmLogo::DrawnLogo() {
  QPixmap pixmap(360, 160);
  pixmap.fill(Qt::white);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient band(0, 0, 0, 160);
  band.setColorAt(0, QColor(0x2B, 0x3A, 0x67));
  band.setColorAt(1, QColor(0x49, 0x6A, 0x81));
  p.fillRect(QRect(0, 0, 360, 110), band);
  // A handset and a sound wave, the program's mark.
  p.setPen(QPen(QColor(0xFF, 0xC1, 0x07), 6, Qt::SolidLine, Qt::RoundCap));
  // Qt angles are in sixteenths of a degree: this draws a 140 degree arc starting at 200 degrees.
  p.drawArc(QRect(24, 26, 56, 56), 200 * 16, 140 * 16);
  // Each ring grows by 16 pixels and moves 8 up and left, so all three share the centre (80, 56)
  // and form concentric wave arcs.
  for (int i = 0; i < 3; ++i) p.drawArc(QRect(60 - i * 8, 36 - i * 8, 40 + i * 16, 40 + i * 16), -40 * 16, 80 * 16);
  QFont title(QStringLiteral("Tahoma"));
  title.setPixelSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(110, 20, 240, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("VESPERMALLOW"));
  QFont sub;
  sub.setFamilies({QStringLiteral("NanumGothic"), QStringLiteral("굴림")});
  sub.setPixelSize(14);
  p.setFont(sub);
  p.drawText(QRect(110, 66, 240, 30), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("통화 녹음 프로그램"));
  p.setPen(QColor(0x33, 0x33, 0x33));
  p.drawText(QRect(0, 118, 360, 30), Qt::AlignCenter, QStringLiteral("주)Orvandel"));
  return pixmap;
}

void TfrmLogo::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawPixmap(0, 0, picture_);
}

void TfrmLogo::mousePressEvent(QMouseEvent*) { close(); }
void TfrmLogo::keyPressEvent(QKeyEvent*) { close(); }
