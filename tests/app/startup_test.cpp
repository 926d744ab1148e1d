// The main window over the real sound system while its first probe is still running (made slow
// here, as a busy machine or a sound server that does not answer makes it): the window is shown
// with its list and answers the user at once; the devices follow when the probe is over.
// A test program of its own: the probe runs once per process.

#include "app/main_window.h"
#include "db/data_module.h"
#include "recorder/portaudio_library.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QElapsedTimer>
#include <QToolButton>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(StartupTest, TheWindowAnswersAClickWhileTheSoundSystemIsStillProbed) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  message_box::TakeShown();
  PortAudioLibrary::SetProbeDelayForTests(std::chrono::seconds(4));
  TDm dm;

  QElapsedTimer since_start;
  since_start.start();
  TfrmVespermallow window(dm);  // the real devices
  window.IsOnline = [] { return false; };
  window.show();
  ASSERT_TRUE(WaitUntil([&] { return window.FirstShowDone(); }));
  EXPECT_FALSE(PortAudioLibrary::Ready()) << "the window waited for the sound system";

  // Folding the list away: the window answers while the probe goes on.
  auto* fold = window.findChild<QToolButton*>(QStringLiteral("rsbTelhistory"));
  ASSERT_NE(fold, nullptr);
  const bool full = window.FullSize();
  QTest::mouseClick(fold, Qt::LeftButton);
  EXPECT_NE(window.FullSize(), full);
  EXPECT_FALSE(PortAudioLibrary::Ready());
  EXPECT_FALSE(window.AudioReady());
  EXPECT_LT(since_start.elapsed(), 4000);

  // Then the devices are set up from the settings.
  ASSERT_TRUE(WaitUntil([&] { return window.AudioReady(); }, 30000));
  EXPECT_TRUE(PortAudioLibrary::Ready());
  window.FormClose();
  message_box::TakeShown();
}

}  // namespace
