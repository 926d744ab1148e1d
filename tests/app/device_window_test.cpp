// The main window on the real sound path (PortAudio against the project's test sound server) and a
// real database: the default device chosen in the settings dialog records, and a capture source
// unplugged during a take is told once in the window and recorded from again when it is back.

#include "app/main_window.h"
#include "config/ini_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "recorder/portaudio_devices.h"
#include "recorder/recorder.h"
#include "support/audio/test_sound_server.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

class DeviceWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    QString why;
    ASSERT_TRUE(server_.Start(&why)) << why.toStdString();
    message_box::TakeShown();
  }

  // The window with the real devices, on settings prepared by `prepare`.
  void Open(const std::function<void(AppSettings&)>& prepare) {
    dm_ = std::make_unique<TDm>();
    AppSettings& s = dm_->app_settings;
    s.RECORD_WAVEOUT_RECORD_FORMAT = 0;
    s.sound_auto_recording = 1;
    s.sound_level_endtimes = 1.0f;
    s.sound_level_base = 20;
    s.sound_level_end_base = 7;
    prepare(s);
    dm_->SaveSettings(s);
    auto recorder = std::make_unique<Recorder>(&s, std::make_unique<PortAudioInput>(), std::make_unique<PortAudioOutput>());
    window_ = std::make_unique<TfrmVespermallow>(*dm_, std::move(recorder));
    window_->IsOnline = [] { return false; };
    QObject::connect(&window_->recorder(), &Recorder::takeEnded,
                     [this](const QString&, const QDateTime&, const QDateTime&, long long) { ++takes_; });
    window_->show();
    ASSERT_TRUE(WaitUntil([&] { return window_->FirstShowDone(); }));
    // Record and the settings wait for PortAudio's first start, which runs on a thread of its own.
    ASSERT_TRUE(WaitUntil([&] { return window_->AudioReady(); }, 30000));
  }
  void TearDown() override {
    window_.reset();
    dm_.reset();
  }

  void Call(double seconds) {
    const QString tone = tdb_.folder().File(QStringLiteral("call.wav"));
    ASSERT_TRUE(test_sounds::Tone(tone, seconds, 700, 0.5));
    const int before = takes_;
    server_.FeedAsync(tone);  // the events go on meanwhile, as on a real line
    ASSERT_TRUE(WaitUntil([&] { return takes_ > before; }, 8000)) << "the call was not recorded";
  }

  // Rows with their end time and size filled in, and all rows.
  std::pair<int, int> CompleteAndAllRows() {
    db::Query q(dm_->fdbTel);
    q.SetSQL("SELECT COUNT(*) FROM VESPERMALLOW WHERE ETIME IS NOT NULL AND RECFILESIZE > 0");
    q.Exec();
    db::Query all(dm_->fdbTel);
    all.SetSQL("SELECT COUNT(*) FROM VESPERMALLOW");
    all.Exec();
    return {static_cast<int>(q.FieldAt(0).AsInteger()), static_cast<int>(all.FieldAt(0).AsInteger())};
  }

  TestDatabase tdb_;
  TestSoundServer server_;
  std::unique_ptr<TDm> dm_;
  std::unique_ptr<TfrmVespermallow> window_;
  int takes_ = 0;
};

TEST_F(DeviceWindowTest, TheDefaultDeviceChosenInTheSettingsRecordsAndIsStoredAsMinusOne) {
  Open([](AppSettings& s) {
    s.RECORD_WAVEIN_DEVICEID = 0;
    s.RECORD_WAVEIN_DEVICENAME = std::string("pulse");
  });
  // The dialog as a user drives it: the first entry of the input list, then 확인.
  QTimer::singleShot(0, [] {
    ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
    QWidget* dialog = QApplication::activeModalWidget();
    auto* list = dialog->findChild<QComboBox*>(QStringLiteral("cbMiccombo"));
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->count(), 1);
    EXPECT_TRUE(list->itemText(0).startsWith(QStringLiteral("기본 장치"))) << list->itemText(0).toStdString();
    list->setCurrentIndex(0);
    dialog->findChild<QPushButton*>(QStringLiteral("rsbOk"))->click();
  });
  window_->mmbConfigClick();
  EXPECT_EQ(dm_->app_settings.RECORD_WAVEIN_DEVICEID, -1);
  EXPECT_EQ(IniFile(tdb_.folder().File("System/vespermallow.ini")).ReadInteger("SECTION_BASE", "RECORD_WAVEIN_DEVICEID", 0), -1);
  ASSERT_TRUE(WaitUntil([&] { return window_->recorder().Input()->Started(); }, 3000)) << "Auto is on and nothing listens";
  Call(2.0);
  EXPECT_EQ(CompleteAndAllRows(), std::make_pair(1, 1));
  EXPECT_TRUE(message_box::TakeShown().empty());
}

TEST_F(DeviceWindowTest, ACaptureSourceUnpluggedDuringATakeIsToldOnceAndRecordedFromWhenBack) {
  Open([](AppSettings& s) { s.RECORD_WAVEIN_DEVICEID = -1; });
  ASSERT_TRUE(WaitUntil([&] { return window_->recorder().Input()->Started(); }, 5000));
  auto* notice = window_->findChild<QLabel*>(QStringLiteral("labDeviceNotice"));
  ASSERT_NE(notice, nullptr);
  EXPECT_FALSE(notice->isVisible());
  QStringList shown;
  QObject::connect(&window_->recorder(), &Recorder::inputDeviceNotice,
                   [&](const QString& text, bool) { shown << text; });

  const QString long_call = tdb_.folder().File(QStringLiteral("long.wav"));
  ASSERT_TRUE(test_sounds::Tone(long_call, 30.0, 600, 0.5));
  server_.FeedAsync(long_call);
  ASSERT_TRUE(WaitUntil([&] { return window_->recorder().TakeInProgress(); }, 5000));
  WaitUntil([] { return false; }, 1000);
  ASSERT_TRUE(server_.UnplugCaptureSource());
  ASSERT_TRUE(WaitUntil([&] { return !window_->recorder().TakeInProgress(); }, 2500));
  EXPECT_TRUE(notice->isVisible());
  EXPECT_EQ(notice->text(), QStringLiteral("입력 장치에서 소리가 들어오지 않습니다. 장치를 다시 찾고 있습니다."));
  ASSERT_TRUE(server_.PlugCaptureSource());
  ASSERT_TRUE(WaitUntil([&] { return !window_->recorder().InputLost() && window_->recorder().Input()->Started(); }, 8000));
  EXPECT_EQ(notice->text(), QStringLiteral("입력 장치가 다시 연결되었습니다."));
  WaitUntil([] { return false; }, 500);
  Call(2.0);
  EXPECT_EQ(shown.size(), 2) << shown.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(message_box::TakeShown().empty()) << "no message box for a lost device";
  EXPECT_EQ(CompleteAndAllRows(), std::make_pair(2, 2));
}

}  // namespace
