// The tray icon on a real X display with a system tray (the test runs under
// tests/support/run_with_tray.sh): minimising hides the window behind the icon, and the icon's
// click, its menu and a second start bring it back.

#include "main_window_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtTest/QTest>

namespace {

class TrayTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run under run_with_tray.sh";
    ASSERT_TRUE(WaitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000)) << "no system tray";
  }

  // Qt's own widget that shows the icon inside the tray.
  static QWidget* IconWidget() {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (QByteArray(w->metaObject()->className()) == "QSystemTrayIconSys" && w->isVisible()) return w;
    return nullptr;
  }

  static bool Hidden(const TfrmVespermallow& window, const QSystemTrayIcon& tray) {
    return !window.isVisible() && tray.isVisible() && IconWidget() != nullptr;
  }
  static bool Restored(const TfrmVespermallow& window, const QSystemTrayIcon& tray) {
    return window.isVisible() && !window.isMinimized() && !tray.isVisible();
  }
  static std::string State(const TfrmVespermallow& window, const QSystemTrayIcon& tray) {
    return "window visible " + std::to_string(window.isVisible()) + ", minimised " +
           std::to_string(window.isMinimized()) + ", icon visible " + std::to_string(tray.isVisible()) +
           ", icon in the tray " + std::to_string(IconWidget() != nullptr);
  }
};

TEST_F(TrayTest, MinimisingHidesTheWindowBehindTheIconAndEveryWayBackRestoresIt) {
  auto window = MakeWindow();
  ShowAndWait(*window);
  // The icon is made when it is first needed, not with the window.
  EXPECT_EQ(window->findChild<QSystemTrayIcon*>(QStringLiteral("rxTray")), nullptr);

  // The window's own button, then a click on the icon in the tray.
  EXPECT_TRUE(window->recorder().DisplayShown());
  window->findChild<QAbstractButton*>(QStringLiteral("mmbMinimize"))->click();
  QSystemTrayIcon* tray = nullptr;
  ASSERT_TRUE(WaitUntil([&] { return (tray = window->findChild<QSystemTrayIcon*>(QStringLiteral("rxTray"))); }))
      << "no icon after minimising";
  // The program's name and the recorder's state, read without opening the window.
  EXPECT_EQ(tray->toolTip(), QStringLiteral("Vespermallow - ") + window->StateFeed().State().Text());
  EXPECT_FALSE(window->StateFeed().State().Text().isEmpty());
  ASSERT_TRUE(WaitUntil([&] { return Hidden(*window, *tray); })) << State(*window, *tray);
  EXPECT_FALSE(window->recorder().DisplayShown()) << "nobody sees the levels and the clock in the tray";
  // A press is the click: the icon's widget goes away with it, so no release follows.
  QTest::mousePress(IconWidget(), Qt::LeftButton);
  ASSERT_TRUE(WaitUntil([&] { return Restored(*window, *tray); })) << State(*window, *tray);
  EXPECT_TRUE(window->recorder().DisplayShown());

  // Minimised by the desktop (the taskbar), then the icon's menu.
  window->showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return Hidden(*window, *tray); })) << State(*window, *tray);
  ASSERT_NE(tray->contextMenu(), nullptr);
  const QList<QAction*> items = tray->contextMenu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items.front()->text(), QStringLiteral("프로그램 화면에서 보기"));
  items.front()->trigger();
  ASSERT_TRUE(WaitUntil([&] { return Restored(*window, *tray); })) << State(*window, *tray);

  // A second start of the program while it sits in the tray.
  window->showMinimized();
  ASSERT_TRUE(WaitUntil([&] { return Hidden(*window, *tray); })) << State(*window, *tray);
  window->ActivateInstance();
  ASSERT_TRUE(WaitUntil([&] { return Restored(*window, *tray); })) << State(*window, *tray);
}

}  // namespace
