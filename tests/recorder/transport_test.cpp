// Transport state, takes, failures and playback of the Recorder on hand-driven devices.

#include "recorder/wave_file.h"
#include "recorder_fixture.h"

#include <QTest>

#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <algorithm>

namespace {

using Buttons = Recorder::Buttons;
// kCaptureRunning is the set right after StartCapture and after a failed start; kRunning follows a
// restarted paused input and a started playback.
constexpr Buttons kCaptureRunning{false, false, false, false, true};
constexpr Buttons kRunning{false, false, false, true, true};

TEST_F(RecorderFixture, ApplyAudioSettingsCorrectsVolumesAndTheInputDevice) {
  // 40000 is out of range and ends up as 32768 in the settings, the recorder and the chain's
  // volume.
  settings.wavein_volume = 40000;
  settings.RECORD_WAVEIN_DEVICEID = -1;
  settings.RECORD_WAVEOUT_DEVICEID = -1;
  settings.sound_auto_recording = 1;
  recorder->ApplyAudioSettings();
  EXPECT_EQ(settings.wavein_volume, 32768);
  EXPECT_EQ(recorder->MicVolume(), 32768);
  EXPECT_EQ(recorder->Chain().Volume().Volume(), 32768);
  EXPECT_EQ(settings.RECORD_WAVEIN_DEVICEID, -1) << "the default device stays the default device";
  EXPECT_EQ(input->DeviceID(), -1);
  EXPECT_EQ(output->DeviceID(), -1);
  EXPECT_TRUE(recorder->AutoChecked());
  EXPECT_TRUE(recorder->AutoRestart());
  // With auto recording on, listening is scheduled and due, but not yet run.
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kListen);
  EXPECT_TRUE(recorder->AutoActionDue());
  EXPECT_FALSE(input->Opened());  // listening begins only when the timer fires
  recorder->RunAutoAction();
  EXPECT_TRUE(input->Started());
  // Writing back stores the clamped volume, keeps the default output id and records the input
  // device's name.
  recorder->StoreDeviceSettings();
  EXPECT_EQ(settings.wavein_volume, 32768);
  EXPECT_EQ(settings.RECORD_WAVEOUT_DEVICEID, -1);
  EXPECT_EQ(settings.RECORD_WAVEIN_DEVICENAME.str(), "manual input");
}

TEST_F(RecorderFixture, TransportButtonsFollowTheDevices) {
  QSignalSpy digits(recorder.get(), &Recorder::clockDigitsChanged);
  // Capture starts the clock at zero.
  recorder->StartCapture(false);
  EXPECT_EQ(recorder->TransportButtons(), kCaptureRunning);
  EXPECT_TRUE(recorder->ClockRunning());
  EXPECT_EQ(digits.last().at(0).toString(), "0000");
  recorder->PausePressed();
  EXPECT_TRUE(input->Paused());
  EXPECT_EQ(recorder->TransportButtons(), (Buttons{false, true, false, false, false}));
  recorder->RecordPressed();  // a paused input is restarted, no take begins
  EXPECT_FALSE(input->Paused());
  EXPECT_FALSE(recorder->Recording());
  EXPECT_EQ(recorder->TransportButtons(), kRunning);
  // Stop leaves a set of buttons that differs from kCaptureRunning and stops the clock.
  recorder->StopPressed();
  EXPECT_EQ(recorder->TransportButtons(), (Buttons{true, true, false, false, false}));
  EXPECT_FALSE(recorder->ClockRunning());
}

TEST_F(RecorderFixture, WithNothingShowingItTheClockRestsAndIsCurrentOnceShownAgain) {
  // Hidden display: two seconds of input and 1.3 s of event loop must bring neither clock digits
  // nor lamp changes.
  recorder->SetDisplayShown(false);
  QSignalSpy digits(recorder.get(), &Recorder::clockDigitsChanged);
  QSignalSpy light(recorder.get(), &Recorder::recordingIndicatorChanged);
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->TakeInProgress());
  EXPECT_TRUE(recorder->ClockRunning());
  digits.clear();
  light.clear();
  input->Push(std::vector<std::uint8_t>(11025 * 2, 128));  // two seconds of the line
  WaitUntil([] { return false; }, 1300);
  EXPECT_EQ(digits.count(), 0) << "no display work while nothing shows it";
  EXPECT_EQ(light.count(), 0);
  // Showing it again emits the current position at once: 22050 bytes of 8-bit mono at 11025 Hz is
  // two seconds, read as 0002.
  recorder->SetDisplayShown(true);
  ASSERT_FALSE(digits.isEmpty()) << "shown again, the clock is brought up to date at once";
  EXPECT_EQ(digits.last().at(0).toString(), "0002");
  EXPECT_TRUE(recorder->ClockTicking());
  // Stop halts both the clock and its tick.
  recorder->StopPressed();
  EXPECT_FALSE(recorder->ClockRunning());
  EXPECT_FALSE(recorder->ClockTicking());
}

TEST_F(RecorderFixture, PlayIsOffUntilATakeHasEndedThenPlaysIt) {
  // Before any take has ended, Play does nothing.
  recorder->PlayPressed();
  EXPECT_FALSE(output->Started());
  recorder->RecordPressed();
  // One second of silence is recorded; Stop ends the take and loads its file into the player.
  input->Push(std::vector<std::uint8_t>(11025, 128));
  recorder->StopPressed();
  EXPECT_TRUE(recorder->TransportButtons().play);
  EXPECT_EQ(output->FileName(), recorder->PlayerFile());
  // Play while listening with Auto on: listening stops and does not resume after the playback.
  recorder->SetAutoChecked(true);
  // Play while listening closes the input and starts the output.
  recorder->StartCapture(false);
  recorder->PlayPressed();
  EXPECT_FALSE(input->Opened());
  EXPECT_TRUE(output->Started());
  EXPECT_EQ(recorder->TransportButtons(), kRunning);
  recorder->PausePressed();
  EXPECT_EQ(recorder->TransportButtons(), (Buttons{false, false, true, false, false}));
  recorder->PlayPressed();  // Play on a paused output continues it
  EXPECT_FALSE(output->Paused());
  // The end of playback stops the output, and no auto action is due, so the input stays closed.
  output->EndOfFile();
  EXPECT_FALSE(output->Started());
  EXPECT_EQ(recorder->TransportButtons(), (Buttons{true, true, true, false, false}));
  EXPECT_FALSE(recorder->AutoActionDue());
  EXPECT_FALSE(input->Opened());
}

TEST_F(RecorderFixture, TheSpectrumFollowsThePlayback) {
  QVector<int> shown;
  int updates = 0;
  QObject::connect(recorder.get(), &Recorder::spectrumChanged, [&](const QVector<int>& bands) {
    shown = bands;
    ++updates;
  });
  recorder->RecordPressed();
  input->Push(std::vector<std::uint8_t>(11025, 128));
  recorder->StopPressed();
  recorder->PlayPressed();
  ASSERT_TRUE(output->Started());
  updates = 0;
  // 16-bit stereo at 22,050 Hz: a loud tone of 2,153 Hz lies in band 100 (21.5 Hz a band).
  std::vector<std::int16_t> tone(2 * 2048);
  for (std::size_t i = 0; i < tone.size() / 2; ++i)
    tone[2 * i] = tone[2 * i + 1] = static_cast<std::int16_t>(std::lround(20000 * std::sin(2 * M_PI * 100 * i / 1024.0)));
  // The samples are handed over as 2 channels at 22050 Hz.
  output->Played(tone, 2, 22050);
  ASSERT_TRUE(WaitUntil([&] { return updates > 0; }, 2000));
  ASSERT_EQ(shown.size(), 512);
  // The loudest of the 512 bands must be band 100.
  EXPECT_EQ(std::max_element(shown.begin(), shown.end()) - shown.begin(), 100);
  EXPECT_GT(shown[100], 5000);
  // Nothing new played: the display is not fed again; after the end it is not fed at all.
  const int after_tone = updates;
  // With no new samples for 200 ms no update comes; after EndOfFile even newly played samples are
  // ignored.
  QTest::qWait(200);
  EXPECT_EQ(updates, after_tone);
  output->EndOfFile();
  output->Played(tone, 2, 22050);
  QTest::qWait(200);
  EXPECT_EQ(updates, after_tone);
}

TEST_F(RecorderFixture, SeekingContinuesFromTheReleasedPositionOnlyDuringPlayback) {
  recorder->RecordPressed();
  input->Push(std::vector<std::uint8_t>(11025 * 3, 128));
  recorder->StopPressed();
  recorder->PlayPressed();
  ASSERT_TRUE(output->Started());
  const Buttons before = recorder->TransportButtons();
  // The drag and release seek to 1234 ms with a single reset, and the output keeps playing.
  recorder->PositionDragStarted();
  recorder->PositionDragEnded(1234);
  EXPECT_EQ(output->Position(), 1234);
  EXPECT_EQ(output->resets, 1);
  EXPECT_TRUE(output->Started());
  EXPECT_FALSE(output->Paused());
  EXPECT_EQ(recorder->TransportButtons(), before);  // the pause and restart in between changed nothing
  // Paused, a release leaves the position at 1234 and the output paused.
  recorder->PausePressed();
  recorder->PositionDragStarted();
  recorder->PositionDragEnded(2000);
  EXPECT_EQ(output->Position(), 1234);
  EXPECT_TRUE(output->Paused());
}

TEST_F(RecorderFixture, DraggingTheSpeakerVolumeFreezesClockAndButtons) {
  QSignalSpy shown(recorder.get(), &Recorder::speakerVolumeShown);
  // While the speaker slider is dragged, StartCapture neither changes the buttons nor starts the
  // clock.
  recorder->SpeakerVolumeDragStarted();
  recorder->StartCapture(false);
  EXPECT_EQ(recorder->TransportButtons(), (Buttons{}));  // unchanged from the start
  EXPECT_FALSE(recorder->ClockRunning());
  recorder->SpeakerVolumeMoved(8000);
  EXPECT_EQ(recorder->SpeakerVolumePosition(), 8000);
  EXPECT_EQ(shown.last().at(0).toString(), "8000");
  // Once the drag ends, the buttons follow the devices again and show the stopped set after Stop.
  recorder->SpeakerVolumeDragEnded(9000);
  EXPECT_EQ(recorder->SpeakerVolumePosition(), 9000);
  recorder->StopPressed();
  EXPECT_EQ(recorder->TransportButtons(), (Buttons{true, true, false, false, false}));
}

TEST_F(RecorderFixture, OpenAndStartFailuresShowTheirMessages) {
  QSignalSpy messages(recorder.get(), &Recorder::errorMessage);
  QSignalSpy status(recorder.get(), &Recorder::captureStatusChanged);
  // Opening the input fails on a take start, so only the open-failure message is shown.
  input->fail_open = true;
  recorder->StartCapture(true);
  ASSERT_EQ(messages.count(), 1);
  EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("입력 장치 열기 실패, 환경을 다시 확인해 주세요!"));
  // File first, row after: the take never began, so it has no row and leaves no empty file.
  EXPECT_TRUE(rows.inserted.empty());
  // No file is left in the recordings folder under the application folder.
  EXPECT_TRUE(QDir(folder.File("DataVoice")).entryList(QDir::Files).isEmpty());
  input->fail_open = false;
  // A start failure reports its message and the failed capture status, yet leaves the capture
  // buttons up.
  input->fail_start = true;
  recorder->StartCapture(false);
  ASSERT_EQ(messages.count(), 2);
  EXPECT_EQ(messages.last().at(0).toString(), QStringLiteral("입력 장치 시작 실패. 환경을 다시 확인해 주세요!"));
  EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("녹취 실패"));
  EXPECT_EQ(recorder->TransportButtons(), kCaptureRunning);  // Stop can close the device
  recorder->StopPressed();
  EXPECT_FALSE(input->Opened());
}

TEST_F(RecorderFixture, ANewTakeIsNotEndedByWhatThePreviousTakesEndScheduled) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  settings.sound_auto_recording = 1;
  recorder->ApplyAudioSettings();  // Auto on: listening resumes after every take
  // Running the due auto action starts listening before Record is pressed.
  recorder->RunAutoAction();
  recorder->RecordPressed();
  const QString first = recorder->CurrentTakePath();
  // 2048 bytes at level 90 go into the first take.
  input->Push(std::vector<std::uint8_t>(2048, 90));
  // The blinking lamp: the take ends and a new one begins at once.
  recorder->RecordPressed();
  const QString second = recorder->CurrentTakePath();
  ASSERT_NE(second, first);
  // The first take's row is completed, and nothing its ending scheduled is due.
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_FALSE(recorder->AutoActionDue());
  const auto blocks = blocks_handled;
  // A block into the second take is handled while it is still recording, so nothing from the first
  // take's end stopped it.
  input->Push(std::vector<std::uint8_t>(2048, 110));
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == blocks + 1; }));
  EXPECT_TRUE(recorder->Recording());

  // Listening asked for while a take is open ends that take properly before listening.
  recorder->StartCapture(false);
  EXPECT_FALSE(recorder->Recording());
  EXPECT_FALSE(recorder->TakeInProgress());
  EXPECT_TRUE(input->Started());
  // The second take's row is completed with the 2048 bytes of its one block.
  ASSERT_EQ(rows.completed.size(), 2u);
  EXPECT_EQ(rows.completed[1].file_name, QFileInfo(second).fileName());
  EXPECT_EQ(rows.completed[1].size, 2048);
  const auto listened = blocks_handled;
  input->Push(std::vector<std::uint8_t>(2048, 120));  // listening: written nowhere
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == listened + 1; }));
  // The listened block is not appended: the file still holds 2048 bytes of data.
  EXPECT_EQ(WaveDataSize(second), 2048);
  recorder->StopPressed();
}

TEST_F(RecorderFixture, ATakeWhoseDeviceFailedToStartEndsWhenStopCloses) {
  settings.RECORD_WAVEOUT_RECORD_FORMAT = 0;
  // A start failure still opens a take, which Stop must close with a row of size 0.
  input->fail_start = true;
  recorder->RecordPressed();
  ASSERT_TRUE(recorder->TakeInProgress());
  recorder->StopPressed();
  EXPECT_FALSE(recorder->TakeInProgress());
  EXPECT_FALSE(recorder->Chain().TakeOpen());
  ASSERT_EQ(rows.completed.size(), 1u);
  EXPECT_EQ(rows.completed[0].size, 0);

  // The next take gets a file of its own with its sound.
  input->fail_start = false;
  recorder->RecordPressed();
  const QString take = recorder->CurrentTakePath();
  input->Push(std::vector<std::uint8_t>(2048, 100));
  // The first level in this test comes from this block, since the failed take handled none.
  ASSERT_TRUE(WaitUntil([&] { return blocks_handled == 1; }));
  recorder->StopPressed();
  ASSERT_EQ(rows.completed.size(), 2u);
  EXPECT_EQ(rows.completed[1].file_name, QFileInfo(take).fileName());
  EXPECT_EQ(rows.completed[1].size, 2048);
}

// The recordings folder cannot be used: missing (it is never created), or under a regular file,
// which stops root as well.
TEST_F(RecorderFixture, ATakeWhoseFileCannotBeMadeLeavesNoRowAndSaysSoOnce) {
  // plain_file is a regular file, so nothing can be created beneath it.
  folder.WriteFile("plain_file", "x");
  for (const char* bad : {"NoSuchFolder", "plain_file/DataVoice"}) {
    SCOPED_TRACE(bad);
    QSignalSpy errors(recorder.get(), &Recorder::errorMessage);
    QSignalSpy warnings(recorder.get(), &Recorder::warningMessage);
    QSignalSpy counted(recorder.get(), &Recorder::takesCountChanged);
    // Each pass points the recordings path at a folder that cannot be used.
    settings.RECORD_WAVEIN_RECORD_PATH = folder.File(bad).toStdString();
    recorder->RecordPressed();
    EXPECT_TRUE(rows.inserted.empty());
    EXPECT_EQ(counted.count(), 0) << "no take is counted";
    EXPECT_EQ(errors.count(), 0);
    ASSERT_EQ(warnings.count(), 1);
    EXPECT_TRUE(warnings[0][0].toString().startsWith(QStringLiteral("녹음 파일을 만들지 못해")));
    EXPECT_TRUE(warnings[0][0].toString().contains(folder.File(bad)));
    // A failed take must not create the folder that does not exist.
    EXPECT_FALSE(QDir(folder.File("NoSuchFolder")).exists());
    EXPECT_FALSE(input->Opened());  // Auto off: nothing listens
    EXPECT_FALSE(recorder->TakeInProgress());
    EXPECT_EQ(recorder->TransportButtons(), (Buttons{true, true, false, false, false}));
  }
}

TEST_F(RecorderFixture, WithAutoOnAFailedTakeFileIsTriedAgainAtTheNextCallNotDuringThisOne) {
  QSignalSpy warnings(recorder.get(), &Recorder::warningMessage);
  folder.WriteFile("plain_file", "x");
  settings.RECORD_WAVEIN_RECORD_PATH = folder.File("plain_file/DataVoice").toStdString();
  // A start setting of 0 lets a single loud block start a call; the end setting of 2.0 needs
  // several quiet blocks in a row.
  settings.sound_level_starttimes = 0.0f;
  settings.sound_level_endtimes = 2.0f;
  recorder->SetAutoChecked(true);
  recorder->StartCapture(false);
  // Each block moves the clock 186 ms, about 2048 samples at 11025 Hz, before its level is
  // checked.
  auto block = [&](int level) {
    now += 186;
    recorder->CheckVoiceActivation(level);
  };
  block(60);  // a call: the take is due
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  // The file cannot be made: no take, no row, one warning, and listening stays on.
  recorder->RunAutoAction();
  EXPECT_FALSE(recorder->Recording());
  EXPECT_TRUE(input->Started());  // listening on
  EXPECT_TRUE(rows.inserted.empty());
  ASSERT_EQ(warnings.count(), 1);

  // The folder is back while the same call goes on (with a short pause in it): no take yet.
  QFile::remove(folder.File("plain_file"));
  ASSERT_TRUE(QDir().mkpath(folder.File("plain_file/DataVoice")));
  // One quiet block in eight, 186 ms each, never ends the call, so the pending action stays listen
  // and no second warning comes.
  for (int i = 0; i < 40; ++i) block(i % 8 == 0 ? 0 : 60);
  EXPECT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kListen);
  EXPECT_FALSE(recorder->AutoActionDue());
  EXPECT_EQ(warnings.count(), 1);

  // The call ends (quiet for the end delay); the next one is recorded with its row.
  for (int i = 0; i < 12; ++i) block(0);
  block(60);
  ASSERT_EQ(recorder->PendingAutoAction(), Recorder::AutoAction::kRecord);
  recorder->RunAutoAction();
  ASSERT_TRUE(recorder->Recording());
  EXPECT_TRUE(QFileInfo::exists(recorder->CurrentTakePath()));
  ASSERT_EQ(rows.inserted.size(), 1u);
  EXPECT_EQ(rows.inserted[0].file_name, QFileInfo(recorder->CurrentTakePath()).fileName());
  EXPECT_EQ(warnings.count(), 1);
  recorder->StopPressed();
}

TEST_F(RecorderFixture, TakesInOneSecondGetTheirOwnNamesRowsAndEditor) {
  settings.member_auto_edit = 1;
  const QDateTime fixed(QDate(2015, 8, 1), QTime(14, 30, 5));
  // All takes share one wall-clock second, so their names differ only in the trailing sequence
  // number.
  recorder->SetWallClock([&] { return fixed; });
  QSignalSpy editor(recorder.get(), &Recorder::recordEditorRequested);
  QSignalSpy count(recorder.get(), &Recorder::takesCountChanged);
  recorder->RecordPressed();
  EXPECT_EQ(editor.count(), 1);  // at the start of the take, not at its end
  recorder->StopPressed();
  recorder->RecordPressed();
  recorder->StopPressed();
  ASSERT_EQ(rows.inserted.size(), 2u);
  EXPECT_EQ(rows.inserted[0].file_name, "20150801_143005_000001.wav");
  EXPECT_EQ(rows.inserted[1].file_name, "20150801_143005_000002.wav");
  EXPECT_EQ(editor.count(), 2);
  EXPECT_EQ(editor.last().at(0).toString(), "id2");
  EXPECT_EQ(count.last().at(0).toString(), "recordfiles : 2");
  ASSERT_EQ(rows.completed.size(), 2u);
  // Each take's row is completed by the identifier its insert returned.
  EXPECT_EQ(rows.completed[0].record_id, "id1");
  EXPECT_EQ(rows.completed[1].record_id, "id2");
  EXPECT_EQ(rows.completed[1].file_name, "20150801_143005_000002.wav");
  // The row's end time is the fixed wall clock.
  EXPECT_EQ(rows.completed[1].end, fixed);
}

TEST_F(RecorderFixture, ClockTimerBlinksWhileRecordingAndShowsThePosition) {
  QSignalSpy blink(recorder.get(), &Recorder::recordingIndicatorChanged);
  QSignalSpy digits(recorder.get(), &Recorder::clockDigitsChanged);
  recorder->RecordPressed();
  input->Push(std::vector<std::uint8_t>(11025 * 2, 128));  // two seconds captured
  blink.clear();
  // Each tick toggles the lamp, so two ticks emit opposite values, and the digits show the 2 s
  // captured.
  recorder->TickClock();
  recorder->TickClock();
  ASSERT_EQ(blink.count(), 2);
  EXPECT_NE(blink.at(0).at(0).toBool(), blink.at(1).at(0).toBool());
  EXPECT_EQ(digits.last().at(0).toString(), "0002");
}

}  // namespace
