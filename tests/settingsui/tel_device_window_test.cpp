// The settings window offscreen, on hand-driven devices: device lists, thresholds, sensitivity,
// time texts, field titles, choosers, Ok and Cancel.

#include "settingsui/format_chooser.h"
#include "settingsui/tel_device_window.h"

#include "config/app_settings.h"
#include "recorder/fake_devices.h"
#include "recorder/recorder.h"
#include "skin/led_display.h"
#include "skin/level_bar.h"
#include "skin/level_scale.h"
#include "skin/skin_slider.h"
#include "support/temp_app_folder.h"
#include "support/wait_until.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TelDeviceTest : public ::testing::Test {
 protected:
  // Each test starts from default settings, and TakeShown discards message boxes recorded by an
  // earlier test.
  void SetUp() override {
    settings = DefaultAppSettings();
    message_box::TakeShown();
  }

  // Makes and shows the dialog on the working copy `settings`.
  TfrmTelDevice& Open(DeviceNames inputs = {"pulse", {"USB Audio"}}, DeviceNames outputs = {"pulse", {"Speakers", "HDMI"}}) {
    // With the default lists, the input list has two items and the output list has three, each
    // with the default device first.
    dialog = std::make_unique<TfrmTelDevice>(input, output, std::move(inputs), std::move(outputs));
    dialog->settings = settings;
    // Any test that opens the format chooser must set its own mmAcm; otherwise this hook fails the
    // test.
    dialog->mmAcm = [](QWidget*, const QString&, const AudioFormat&) -> std::optional<AudioFormat> {
      ADD_FAILURE() << "format chooser not expected";
      return std::nullopt;
    };
    dialog->show();
    return *dialog;
  }
  template <typename W>
  W* Find(const char* name) {
    // A missing child fails the expectation, and null is still returned to the caller.
    W* w = dialog->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void ClickOk() { QTest::mouseClick(Find<QPushButton>("rsbOk"), Qt::LeftButton); }

  TempAppFolder folder;
  AppSettings settings;
  ManualInput input;
  ManualOutput output;
  // Held by pointer so Open can build a fresh dialog, which replaces and destroys the previous
  // one, as the autostart test does each pass.
  std::unique_ptr<TfrmTelDevice> dialog;
};

TEST_F(TelDeviceTest, WindowTabsAndTexts) {
  Open();
  EXPECT_EQ(dialog->windowTitle(), QStringLiteral("환경 설정"));
  EXPECT_EQ(dialog->size(), QSize(625, 530));
  auto* tabs = Find<QTabWidget>("pcConfig");
  ASSERT_EQ(tabs->count(), 4);
  EXPECT_EQ(tabs->currentWidget()->objectName(), "tsAudioin");
  const char* names[4] = {"입력 장치", "출력 장치", "녹음", "기타"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tabs->tabText(i), QString::fromUtf8(names[i]));
  EXPECT_EQ(Find<QPushButton>("rsbOk")->text(), QStringLiteral("적용"));
  EXPECT_EQ(Find<QPushButton>("cmdFormat_select")->text(), QStringLiteral("음성 포멧 선택"));
  EXPECT_EQ(Find<QLabel>("Label11")->text(), QStringLiteral("분 이상 지속되면 녹음 종료"));
  EXPECT_EQ(Find<QLabel>("pnFormat_info")->text(), "PCM - 11025 Hz, 8 Bit, Mono");
  EXPECT_EQ(Find<QLabel>("labRecordfile_dir_path")->text(), folder.path() + "DataVoice");
  EXPECT_TRUE(Find<QRadioButton>("rbFormsize_full")->isChecked());
  EXPECT_TRUE(Find<QRadioButton>("rbSave_format1")->isChecked());
  EXPECT_EQ(Find<QRadioButton>("rbSave_format1")->text(), QStringLiteral("압축 녹음 ( 1/10 Size )"));
  EXPECT_EQ(dialog->Result(), 0);
}

TEST_F(TelDeviceTest, SoundMapperFirstInAOneDeviceListAndStoredAsMinusOne) {
  input.SetDeviceID(0);
  Open();
  auto* list = Find<QComboBox>("cbMiccombo");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(0), QStringLiteral("기본 장치 - pulse"));
  EXPECT_EQ(list->itemText(1), "USB Audio");
  // Device 0 appears at index 1 because the default device takes index 0.
  EXPECT_EQ(list->currentIndex(), 1);  // device 0
  auto* speakers = Find<QComboBox>("cbSpeekcombo");
  ASSERT_EQ(speakers->count(), 3);
  speakers->setCurrentIndex(2);

  list->setCurrentIndex(0);
  // The input is opened here so the test can check that Ok closes it before its number changes.
  input.Open();  // a listening device is closed before its number changes
  ClickOk();
  EXPECT_EQ(dialog->Result(), 1);
  EXPECT_FALSE(input.Opened());
  EXPECT_EQ(input.DeviceID(), -1);
  // List index 0 is stored as −1, and output index 2 is stored as device 1.
  EXPECT_EQ(dialog->settings.RECORD_WAVEIN_DEVICEID, -1);
  EXPECT_EQ(dialog->settings.RECORD_WAVEIN_DEVICENAME.str(), "manual input");
  EXPECT_EQ(output.DeviceID(), 1);
  EXPECT_EQ(dialog->settings.RECORD_WAVEOUT_DEVICEID, 1);
}

TEST_F(TelDeviceTest, WithoutDevicesTheListsStayEmptyAndTheDefaultDeviceIsStored) {
  // −2 marks no usable input device; with empty lists, Ok is expected to store −1 for both
  // devices.
  input.SetDeviceID(-2);
  Open(DeviceNames{}, DeviceNames{});
  EXPECT_EQ(Find<QComboBox>("cbMiccombo")->count(), 0);
  EXPECT_EQ(Find<QComboBox>("cbSpeekcombo")->count(), 0);
  // The empty lists say why they are empty.
  EXPECT_EQ(Find<QComboBox>("cbMiccombo")->placeholderText(), QStringLiteral("입력 장치를 찾을 수 없습니다."));
  EXPECT_EQ(Find<QComboBox>("cbSpeekcombo")->placeholderText(), QStringLiteral("출력 장치를 찾을 수 없습니다."));
  EXPECT_EQ(Find<QComboBox>("cbMiccombo")->currentIndex(), -1);
  ClickOk();
  EXPECT_EQ(dialog->Result(), 1);
  EXPECT_EQ(dialog->settings.RECORD_WAVEIN_DEVICEID, -1);
  EXPECT_EQ(dialog->settings.RECORD_WAVEOUT_DEVICEID, -1);
}

TEST_F(TelDeviceTest, ThresholdSlidersPullEachOtherAndTheLedsFollow) {
  settings.sound_level_base = 20;
  settings.sound_level_end_base = 7;
  Open();
  auto* start = Find<SkinSlider>("mmsSound_base");
  auto* end = Find<SkinSlider>("mmsSound_end_base");
  auto* start_led = Find<LedDisplay>("mmlSound_base");
  auto* end_led = Find<LedDisplay>("mmlSound_end_base");
  auto* bar = Find<LevelBar>("mmlVolume_base");
  // The sliders run from 0 to 200, and the bar follows at half: 5 shows 2, 101 shows 50, and 160
  // shows 80.
  EXPECT_EQ(start->maximum(), 200);
  EXPECT_EQ(start_led->value(), 20);
  EXPECT_EQ(end_led->value(), 7);

  // Each slider move is expected to drag the other threshold and update both LEDs at once.
  start->setValue(5);  // below the end: the end comes down with it
  EXPECT_EQ(end->value(), 5);
  EXPECT_EQ(start_led->value(), 5);
  EXPECT_EQ(end_led->value(), 5);
  EXPECT_EQ(bar->level(), 2);

  end->setValue(101);  // above the start: the start goes up with it
  EXPECT_EQ(start->value(), 101);
  EXPECT_EQ(start_led->text(), "101");
  EXPECT_EQ(end_led->value(), 101);
  EXPECT_EQ(bar->level(), 50);

  start->setValue(160);  // above the end: the end stays
  EXPECT_EQ(end->value(), 101);
  EXPECT_EQ(bar->level(), 80);

  ClickOk();
  EXPECT_EQ(dialog->settings.sound_level_base, 160);
  EXPECT_EQ(dialog->settings.sound_level_end_base, 101);
}

TEST_F(TelDeviceTest, SensitivityStepsAndTheScaleFollows) {
  settings.SOUND_LIMIT_SENSITIVY = -50;
  Open();
  auto* led = Find<LedDisplay>("mmlSensitivy");
  auto* scale = Find<LevelScale>("mmLebelscale");
  auto* left = Find<QToolButton>("rsbLeft");
  auto* right = Find<QToolButton>("rsbRight");
  EXPECT_EQ(led->value(), -50);
  // At −50, Left leaves the value where it is.
  QTest::mouseClick(left, Qt::LeftButton);
  EXPECT_EQ(led->value(), -50);

  // Setting the LED directly moves the scale as well.
  led->setValue(-30);
  EXPECT_EQ(scale->sensitivity(), -30);
  QTest::mouseClick(right, Qt::LeftButton);
  EXPECT_EQ(led->value(), -25);
  EXPECT_EQ(scale->sensitivity(), -25);
  QTest::mouseClick(right, Qt::LeftButton);
  EXPECT_EQ(led->value(), -25);
  QTest::mouseClick(left, Qt::LeftButton);
  EXPECT_EQ(led->value(), -30);

  ClickOk();
  EXPECT_EQ(dialog->settings.SOUND_LIMIT_SENSITIVY, -30);
}

TEST_F(TelDeviceTest, TimeTextsShownAndReadBack) {
  settings.sound_level_starttimes = 0.1f;
  settings.sound_level_endtimes = 7.0f;
  settings.sound_level_stoptimes = 40;
  Open();
  auto* start = Find<QComboBox>("cbStart_times");
  auto* end = Find<QComboBox>("cbEnd_times");
  auto* stop = Find<QComboBox>("cbStop_time");
  EXPECT_EQ(start->currentText(), "0.1");
  EXPECT_EQ(end->currentText(), "7");
  EXPECT_EQ(stop->currentText(), "40");
  EXPECT_EQ(start->count(), 30);
  EXPECT_EQ(stop->count(), 6);

  // "abc" has no leading number, so it reads back as 0. The end field is cleared and "12" is typed
  // in.
  start->setEditText("abc");
  end->lineEdit()->clear();
  QTest::keyClicks(end->lineEdit(), "12");
  stop->setCurrentIndex(stop->findText("90"));
  ClickOk();
  EXPECT_EQ(dialog->Result(), 1);
  EXPECT_EQ(dialog->settings.sound_level_starttimes, 0.0f);
  EXPECT_EQ(dialog->settings.sound_level_endtimes, 12.0f);
  EXPECT_EQ(dialog->settings.sound_level_stoptimes, 90);
}

TEST_F(TelDeviceTest, AnEndTimeThatWouldOverflowTheDelayIsRefused) {
  Open();
  // That many seconds would overflow the end delay in milliseconds, so Ok refuses it, leaves
  // Result at 0 and shows one box naming the end-time field.
  Find<QComboBox>("cbEnd_times")->setEditText("99999999999");
  message_box::QueueAnswer(QMessageBox::Ok);
  ClickOk();
  EXPECT_EQ(dialog->Result(), 0);
  const QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("녹음 종료 시간"))) << shown[0].toStdString();
}

// Enter in the first field title should move focus to the second rather than confirm the dialog.
// The waits make sure the window is active and the field has focus before the key is sent.
TEST_F(TelDeviceTest, EnterInTheFirstFieldTitleMovesToTheSecond) {
  Open();
  Find<QTabWidget>("pcConfig")->setCurrentIndex(3);
  dialog->activateWindow();
  ASSERT_TRUE(WaitUntil([&] { return dialog->isActiveWindow(); }));
  auto* first = Find<QLineEdit>("edFname1");
  first->setFocus();
  ASSERT_TRUE(WaitUntil([&] { return first->hasFocus(); }));
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_EQ(QApplication::focusWidget(), Find<QLineEdit>("edFname2"));
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_EQ(dialog->Result(), 0);
}

// On a refused title, Ok stays unapplied and switches to the tab that holds the field.
TEST_F(TelDeviceTest, FieldTitlesAreLimitedTo41Cp949Bytes) {
  settings.field_titles[0] = "memo";
  Open();
  EXPECT_EQ(Find<QLineEdit>("edFname1")->text(), "memo");
  const QString twenty_korean(20, QChar(0xD55C));
  auto* second = Find<QLineEdit>("edFname2");
  second->setText(twenty_korean + "ab");  // 42 bytes
  message_box::QueueAnswer(QMessageBox::Ok);
  ClickOk();
  EXPECT_EQ(dialog->Result(), 0);
  const QStringList shown = message_box::TakeShown();
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].contains(QStringLiteral("필드명 2"))) << shown[0].toStdString();
  EXPECT_TRUE(shown[0].contains(QStringLiteral("41바이트")));
  EXPECT_EQ(Find<QTabWidget>("pcConfig")->currentWidget()->objectName(), "tsEtc");

  second->setText(twenty_korean + "a");  // 41 bytes
  ClickOk();
  EXPECT_EQ(dialog->Result(), 1);
  // The stored title is expected at 41 bytes, the 41-byte limit, for the 21 characters.
  EXPECT_EQ(dialog->settings.field_titles[1].size(), 41u);
  EXPECT_EQ(dialog->settings.field_titles[1].text(), twenty_korean + "a");
  EXPECT_EQ(dialog->settings.field_titles[0].str(), "memo");
}

TEST_F(TelDeviceTest, FolderAndPlayerKeepTheirLetterCase) {
  Open();
  QString folder_start;
  // chooseFolder and choosePlayer stand in for the system pickers. They receive the title and
  // starting folder, and an empty result means the user cancelled, which leaves the label as it
  // was.
  dialog->chooseFolder = [&](QWidget*, const QString& title, const QString& start) {
    EXPECT_EQ(title, QStringLiteral("녹취 자료 폴더 선택"));
    folder_start = start;
    return QStringLiteral("/srv/Calls/DataVoice");
  };
  QTest::mouseClick(Find<QPushButton>("sbDownpath"), Qt::LeftButton);
  EXPECT_EQ(folder_start, folder.path() + "DataVoice");
  EXPECT_EQ(Find<QLabel>("labRecordfile_dir_path")->text(), "/srv/Calls/DataVoice");

  dialog->chooseFolder = [](QWidget*, const QString&, const QString&) { return QString(); };  // cancelled
  QTest::mouseClick(Find<QPushButton>("sbDownpath"), Qt::LeftButton);
  EXPECT_EQ(Find<QLabel>("labRecordfile_dir_path")->text(), "/srv/Calls/DataVoice");

  dialog->choosePlayer = [](QWidget*, const QString&, const QString&, const QString&) { return QStringLiteral("/opt/Players/VLC"); };
  QTest::mouseClick(Find<QPushButton>("sbPlayer"), Qt::LeftButton);
  EXPECT_EQ(Find<QLabel>("labPlayer")->text(), "/opt/Players/VLC");

  // A path longer than the field is refused, the label stays.
  dialog->choosePlayer = [](QWidget*, const QString&, const QString&, const QString&) { return "/" + QString(300, 'x'); };
  message_box::QueueAnswer(QMessageBox::Ok);
  QTest::mouseClick(Find<QPushButton>("sbPlayer"), Qt::LeftButton);
  EXPECT_EQ(message_box::TakeShown().size(), 1);
  EXPECT_EQ(Find<QLabel>("labPlayer")->text(), "/opt/Players/VLC");

  ClickOk();
  EXPECT_EQ(dialog->settings.RECORD_WAVEIN_RECORD_PATH.str(), "/srv/Calls/DataVoice");
  EXPECT_EQ(dialog->settings.RECORD_WAVE_PLAYER.str(), "/opt/Players/VLC");
}

TEST_F(TelDeviceTest, OkStoresTheOtherControls) {
  settings.FORM_FULL_SIZE = 0;
  settings.wavein_volume = 1000;
  Open();
  EXPECT_TRUE(Find<QRadioButton>("rbFormsize_base")->isChecked());
  EXPECT_EQ(Find<SkinSlider>("mmVolume_mic")->value(), 1000);
  Find<SkinSlider>("mmVolume_mic")->setValue(32768);
  Find<SkinSlider>("mmVolume_speek")->setValue(0);
  Find<QCheckBox>("cbAuto_edit")->setChecked(true);
  Find<QCheckBox>("cbAuto_recording")->setChecked(true);
  EXPECT_TRUE(Find<QCheckBox>("cbLine_signals")->isChecked());
  Find<QCheckBox>("cbLine_signals")->setChecked(false);
  // The prefix field accepts digits only, so "9x0" becomes "90".
  QTest::keyClicks(Find<QLineEdit>("edOutside_prefix"), QStringLiteral("9x0"));  // digits only
  Find<QRadioButton>("rbSave_format0")->setChecked(true);
  Find<QRadioButton>("rbFormsize_full")->setChecked(true);
  ClickOk();
  const AppSettings& s = dialog->settings;
  EXPECT_EQ(s.wavein_volume, 32768);
  EXPECT_EQ(s.waveout_volume, 0);
  EXPECT_EQ(s.member_auto_edit, 1);
  EXPECT_EQ(s.sound_auto_recording, 1);
  EXPECT_EQ(s.line_signal_reading, 0);
  EXPECT_EQ(s.line_outside_prefix.str(), "90");
  EXPECT_EQ(s.RECORD_WAVEOUT_RECORD_FORMAT, 0);
  EXPECT_EQ(s.FORM_FULL_SIZE, 1);
}

// Cancel is expected to restore device numbers and every setting, but a format chosen through
// mmAcm has already been applied to the input and stays.
TEST_F(TelDeviceTest, CancelDiscardsEverythingButTheFormatChoice) {
  input.SetDeviceID(0);
  output.SetDeviceID(0);
  Open();
  // The input is running before the choice; afterwards the format is expected on the closed
  // device.
  input.Open();
  input.Start();
  AudioFormat offered;
  dialog->mmAcm = [&](QWidget*, const QString& caption, const AudioFormat& initial) -> std::optional<AudioFormat> {
    EXPECT_EQ(caption, QStringLiteral("음성 포맷 선택 ..."));
    offered = initial;
    return AudioFormat{22050, 16, 1};
  };
  QTest::mouseClick(Find<QPushButton>("cmdFormat_select"), Qt::LeftButton);
  // The chooser is offered the current input format, here the default.
  EXPECT_EQ(offered, AudioFormat{});
  EXPECT_EQ(input.PWaveFormat(), (AudioFormat{22050, 16, 1}));  // set at once, on the closed device
  EXPECT_EQ(Find<QLabel>("pnFormat_info")->text(), "PCM - 22050 Hz, 16 Bit, Mono");

  Find<QComboBox>("cbMiccombo")->setCurrentIndex(0);
  Find<QComboBox>("cbSpeekcombo")->setCurrentIndex(2);
  Find<SkinSlider>("mmsSound_base")->setValue(150);
  Find<QLineEdit>("edFname1")->setText("changed");
  Find<QComboBox>("cbStart_times")->setEditText("5");
  QTest::mouseClick(Find<QPushButton>("rsbCancel"), Qt::LeftButton);

  EXPECT_EQ(dialog->Result(), 0);
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(input.DeviceID(), 0);
  EXPECT_EQ(output.DeviceID(), 0);
  EXPECT_EQ(input.PWaveFormat(), (AudioFormat{22050, 16, 1}));
  const AppSettings& s = dialog->settings;
  // The fixture's settings were copied into the dialog by Open, so after Cancel they are expected
  // to match unchanged.
  EXPECT_EQ(s.sound_level_base, settings.sound_level_base);
  EXPECT_EQ(s.field_titles[0], settings.field_titles[0]);
  EXPECT_EQ(s.sound_level_starttimes, settings.sound_level_starttimes);
  EXPECT_EQ(s.RECORD_WAVEIN_DEVICEID, settings.RECORD_WAVEIN_DEVICEID);
}

TEST_F(TelDeviceTest, ACancelledFormatChoiceChangesNothing) {
  Open();
  dialog->mmAcm = [](QWidget*, const QString&, const AudioFormat&) -> std::optional<AudioFormat> { return std::nullopt; };
  input.Open();
  QTest::mouseClick(Find<QPushButton>("cmdFormat_select"), Qt::LeftButton);
  // A cancelled choice leaves the device open and its format as it was.
  EXPECT_TRUE(input.Opened());
  EXPECT_EQ(input.PWaveFormat(), AudioFormat{});
}

TEST(FormatChooserTest, SelectsTheInitialFormatAndReportsTheChoice) {
  FormatChooser chooser(QStringLiteral("음성 포맷 선택 ..."), AudioFormat{}, nullptr);
  EXPECT_EQ(chooser.windowTitle(), QStringLiteral("음성 포맷 선택 ..."));
  auto* list = chooser.findChild<QListWidget*>("lbAttributes");
  ASSERT_NE(list, nullptr);
  // The chooser lists 16 formats and selects the one it was given.
  EXPECT_EQ(list->count(), 16);
  EXPECT_EQ(list->currentItem()->text(), "11025 Hz, 8 Bit, Mono");
  EXPECT_EQ(chooser.SelectedFormat(), AudioFormat{});
  list->setCurrentRow(list->count() - 1);
  EXPECT_EQ(chooser.SelectedFormat(), (AudioFormat{44100, 16, 2}));
  // 44100 Hz × 2 bytes × 2 channels gives 176400 bytes per second.
  EXPECT_EQ(chooser.findChild<QLabel*>("labBytes")->text(), QStringLiteral("176400 바이트/초"));

  // When the given format is not in the list, nothing is selected and Ok stays disabled.
  FormatChooser odd(QString(), AudioFormat{12345, 8, 1}, nullptr);  // not offered: nothing selected
  EXPECT_FALSE(odd.SelectedFormat());
  EXPECT_FALSE(odd.findChild<QPushButton*>("bcmdOk")->isEnabled());
}

// The main window's entry: the dialog runs modally on the recorder's devices and the caller's
// record changes only when the user confirms.
TEST(RunTelDeviceDialogTest, OkTakesTheWorkingCopyAndCancelLeavesTheRecord) {
  TempAppFolder folder;
  AppSettings live = DefaultAppSettings();
  Recorder recorder(&live, std::make_unique<ManualInput>(), std::make_unique<ManualOutput>());
  // First cancels and then confirms, each time on a fresh record; the timer acts inside the modal
  // loop once a modal widget is active.
  for (const bool confirm : {false, true}) {
    AppSettings record = DefaultAppSettings();
    QTimer::singleShot(0, [confirm] {
      ASSERT_TRUE(WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }));
      QWidget* dialog = QApplication::activeModalWidget();
      ASSERT_EQ(dialog->objectName(), "TfrmTelDevice");
      dialog->findChild<SkinSlider*>("mmsSound_base")->setValue(150);
      dialog->findChild<QLineEdit*>("edFname3")->setText(QStringLiteral("담당자"));
      dialog->findChild<QPushButton*>(confirm ? "rsbOk" : "rsbCancel")->click();
    });
    EXPECT_EQ(RunTelDeviceDialog(nullptr, recorder, record), confirm);
    // The default start level is 20, so only a confirmed dialog writes 150 into the record.
    EXPECT_EQ(record.sound_level_base, confirm ? 150 : 20);
    EXPECT_EQ(record.field_titles[2].text(), confirm ? QStringLiteral("담당자") : QString());
    // A stored input device number is expected to be −1 or above.
    EXPECT_GE(record.RECORD_WAVEIN_DEVICEID, -1);
  }
}

}  // namespace

namespace {

TEST_F(TelDeviceTest, TheAutostartBoxShowsAndStoresTheProfileSwitch) {
  for (int start : {1, 0}) {
    Open();
    // is_autostart must be set before FormShow, which fills the box from it; Ok then stores the
    // box's flipped state back.
    dialog->is_autostart = start;
    dialog->FormShow();
    auto* box = Find<QCheckBox>("cbAutostart");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QString::fromUtf8("로그인 시 자동 실행"));
    EXPECT_EQ(box->isChecked(), start == 1);
    box->setChecked(start == 0);
    ClickOk();
    EXPECT_EQ(dialog->is_autostart, start == 0 ? 1 : 0);
  }
}

}  // namespace
