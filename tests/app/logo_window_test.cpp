/*
 * A logo window shows System/Logo.jpg from the application folder, sized to the picture and
 * centred in the screen's work area. fromFile reports false when the file will not load, and the
 * window draws its own logo instead. A click or Escape closes the window, and it frees itself,
 * which the tests watch through a QPointer that becomes null.
 */
#include "app/logo_window.h"
#include "support/temp_app_folder.h"
#include "support/wait_until.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(LogoWindow, ShowsTheFilePictureCentredAndClosesOnAClick) {
  TempAppFolder app;
  QImage image(200, 100, QImage::Format_RGB32);
  image.fill(QColor(10, 200, 30));
  QByteArray jpg;
  QBuffer buffer(&jpg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(image.save(&buffer, "JPG"));
  app.WriteFile("System/Logo.jpg", jpg);

  QPointer<TfrmLogo> logo = new TfrmLogo;
  EXPECT_TRUE(logo->fromFile());
  EXPECT_EQ(logo->size(), QSize(200, 100));
  const QRect work = QGuiApplication::primaryScreen()->availableGeometry();
  // A 200 by 100 picture sits 100 and 50 pixels left of and above the work area's centre.
  EXPECT_EQ(logo->pos(), QPoint(work.left() + work.width() / 2 - 100, work.top() + work.height() / 2 - 50));
  logo->show();
  QTest::mouseClick(logo, Qt::LeftButton);
  EXPECT_TRUE(WaitUntil([&] { return logo.isNull(); }));  // closed and freed
}

TEST(LogoWindow, DrawsALogoWhenTheFileIsMissingOrBroken) {
  TempAppFolder app;
  app.WriteFile("System/Logo.jpg", "not a picture");
  QPointer<TfrmLogo> logo = new TfrmLogo;
  EXPECT_FALSE(logo->fromFile());
  const QImage drawn = logo->picture().toImage();
  EXPECT_FALSE(drawn.isNull());
  // A non-white corner pixel shows the drawn coloured band is present.
  EXPECT_NE(drawn.pixelColor(5, 5), QColor(Qt::white));  // the coloured band is there
  logo->show();
  QTest::keyClick(logo, Qt::Key_Escape);
  EXPECT_TRUE(WaitUntil([&] { return logo.isNull(); }));
}

}  // namespace
