#pragma once
// The recording engine of the main window, without any widget: the capture chain (input device,
// peak detector, input volume, take file) and the playback chain (player's file, speaker volume,
// output device), voice activation with its timers, takes with their file names and call rows, and
// the player. Everything runs on the user-interface thread; the window calls the handlers below and
// follows the signals.

#include "config/app_settings.h"
#include "recorder/call_rows.h"
#include "recorder/capture_chain.h"
#include "recorder/input_watchdog.h"
#include "recorder/line_call_tracker.h"
#include "recorder/ms_clock.h"
#include "recorder/peak_detector.h"
#include "recorder/volume_stage.h"
#include "recorder/wave_devices.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <array>

#include <functional>
#include <memory>
#include <optional>
#include <thread>

class Recorder : public QObject {
  Q_OBJECT

 public:
  enum class AutoAction { kStop, kListen, kRecord };
  enum class LevelColour { kLime, kYellow, kSilver };
  enum class Sender { kNone, kInput, kOutput };
  enum class TransportEvent { kOpened, kOutputStarted, kStarted, kRestarted, kPaused, kCaptureRunning, kStopped, kClosed };

  // Enabled state of the transport buttons.
  struct Buttons {
    bool config = true;
    bool record = true;
    bool play = false;
    bool pause = false;
    bool stop = false;
    friend bool operator==(const Buttons&, const Buttons&) = default;
  };

  // `settings` is read afresh at every use and must outlive the recorder. Without devices given,
  // the input is MakeInputDevice("") and the output the default sound output.
  explicit Recorder(AppSettings* settings, std::unique_ptr<WaveInput> input = nullptr,
                    std::unique_ptr<WaveOutput> output = nullptr, QObject* parent = nullptr);
  ~Recorder() override;

  void SetClock(MsClock clock) { clock_ = std::move(clock); }
  void SetWallClock(std::function<QDateTime()> now) { now_ = std::move(now); }
  void SetCallRows(CallRowWriter* rows) { rows_ = rows; }

  WaveInput* Input() const { return input_.get(); }
  WaveOutput* Output() const { return output_.get(); }
  CaptureChain& Chain() { return *chain_; }
  VolumeStage& SpeakerVolume() { return speaker_volume_; }

  // -- Capture chain and voice activation
  void ApplyAudioSettings();
  void StartCapture(bool recording);
  void StopCapture(bool auto_restart);
  void CheckVoiceActivation(int level);
  void mmConnector_recordingTrigger(const BlockAnalysis& block);
  void RunAutoAction();
  void TickClock();
  void ResetLevelDisplay();
  void ShowClock(const QString& time_text);
  // The maximum file length, `sound_level_stoptimes` minutes (0 or less: none), measured on the
  // clock from the file's start: a take that reaches it goes on in a new file with a row of its
  // own, without stopping the device, so no sound falls between the files. The old file and row
  // are completed. Called for every block; true when it split the take.
  bool SplitTakeAtMaximumLength();

  // -- Window handlers
  void AutoClicked(bool checked);
  // On: listening resumes half a second later (after a take, the Auto box, the settings dialog).
  // Off: a pending restart is cancelled.
  void ResumeAutoListening(bool on);
  void SetAutoChecked(bool checked);  // sets the box without its click handler
  bool AutoChecked() const { return auto_checked_; }
  void RecordPressed();
  void StopPressed();
  void PausePressed();
  void MicVolumeMoved(int position);

  // -- Playback
  void PlayPressed();
  void StopPlayback();
  void PositionDragStarted();
  void PositionDragEnded(int position);
  void SpeakerVolumeMoved(int position);
  void SpeakerVolumeDragStarted();
  void SpeakerVolumeDragEnded(int position);

  // Copies the live device ids, names and volumes into the settings (at close and after the
  // settings dialog), then stops and closes both devices; a take in progress is completed.
  void StoreDeviceSettings();
  void Shutdown();

  // -- State, for the window and for tests
  AutoAction PendingAutoAction() const { return auto_action_; }
  bool AutoRestart() const { return auto_restart_; }
  std::uint32_t levelMark() const { return level_mark_; }
  long long blockCount() const { return block_count_; }
  int FileCounter() const { return file_counter_; }
  int rowCounter() const { return row_counter_; }
  int takesThisRun() const { return takes_this_run_; }
  void ResetTakesThisRun();
  bool Recording() const { return recording_connected_; }  // the capture ring has its input
  bool sliderTracking() const { return slider_tracking_; }
  int playPosition() const { return play_position_; }
  const QString& PlayerFile() const { return player_file_; }
  QString CurrentTakePath() const { return take_path_; }
  bool TakeInProgress() const { return take_file_open_; }
  // The input device stopped delivering and is being looked for again.
  bool InputLost() const { return input_lost_; }
  const Buttons& TransportButtons() const { return buttons_; }
  bool ClockRunning() const { return clock_running_; }
  // Whether anything shows the levels, the clock, the position slider and the recording light (a
  // window that is visible). Off, the clock's once-a-second timer does not run and the blocks of
  // the line reach this thread about a second's worth at a time (each still counted from when it
  // was heard, and a take's blocks at once); on again, all is brought up to date.
  void SetDisplayShown(bool shown);
  bool DisplayShown() const { return display_shown_; }
  QTimer& timeAutostart() { return time_autostart_; }
  QTimer& timeRec() { return time_rec_; }
  int MicVolume() const { return mic_volume_position_; }
  int SpeakerVolumePosition() const { return speaker_volume_position_; }

 signals:
  void levelChanged(int level, Recorder::LevelColour colour);
  // The 512 band maxima of the last block after the input volume, for the spectrum display.
  void spectrumChanged(const QVector<int>& bands);
  // The display reset: thresholds text ("20.7"), level scale range in decibels, input format text.
  void levelDisplayReset(const QString& thresholds, int sensitivity_db, const QString& format_text);
  void transportChanged(const Recorder::Buttons& buttons);
  void clockRunningChanged(bool running);
  void clockDigitsChanged(const QString& four_digits);  // mm1 mm2 ss2 ss1, e.g. "0105"
  void recordingIndicatorChanged(bool enabled);
  void positionChanged(int position, int maximum);  // the position slider, in milliseconds
  void captureStatusChanged(const QString& text);
  void takesCountChanged(const QString& text);  // "recordfiles : %d"
  void takeStarted(const QString& path, const QString& record_id);
  void takeEnded(const QString& path, const QDateTime& start, const QDateTime& end, long long data_size);
  void recordEditorRequested(const QString& record_id);
  void errorMessage(const QString& text);  // for a simple message box
  // Something the user must know while recording goes on (the take's file cannot be written).
  void warningMessage(const QString& text);
  // The state of the input device, for a line in the window (not a message box): lost, back, or
  // the default device standing in for a chosen one that is not there. `problem` for the first
  // and the last. Sent once for each change, however many attempts it takes.
  void inputDeviceNotice(const QString& text, bool problem);
  void autoCheckedChanged(bool checked);
  void speakerVolumeShown(const QString& text);
  // The last number read on the line, for the status bar ("발신번호: 010)1234-5678").
  void lineNumberRead(const QString& text);
  // The row `record_id` was filled with what the line told (caller, direction, missed state).
  void takeRowFilled(const QString& record_id);

 private:
  void AddCallRow(const QString& path, bool same_call);
  // The take's file exists: count it and give it its row. `same_call`: the next file of a call
  // split at the maximum length.
  void BeginTakeRow(bool same_call = false);
  // Caller ID and dialled digits of the block, and what they make of the takes' rows.
  void ReadLineSignals(const BlockAnalysis& block);
  void ApplyLineCalls();
  long long LineMs();
  // Completes the open take: its file, the player's file and slider, its row.
  void CompleteTake(bool device_running = false);
  void StartTakeOnRunningInput();
  void NameNewTake();
  void EndTakeKeepListening();
  // The take's file is complete: the player's file and slider, the row, takeEnded.
  void CompleteTakeRow(const QDateTime& end);
  // The take's file could not be created: no row; said once, and with Auto on the next try is the
  // next call (after the line has been quiet for the end delay).
  void TakeFileFailed(const QString& why);
  void UpdateTransportState(Sender sender, TransportEvent event);
  void SetClockRunning(bool on);
  void ApplyClockTimer();
  void ShowCaptureStatus(const QString& text);
  void OpenInput();
  void SetPositionSlider(int position, int maximum);
  // The input device: a device that stopped delivering, the attempts to get it back.
  void CheckInputDelivers();
  // A block of the device reached this thread.
  void NoteInputDelivers();
  // When the device last delivered, on the clock.
  std::uint32_t InputDeliveredAt() const;
  // The clock at the moment the block being handled was heard.
  std::uint32_t BlockClock() const;
  void AbandonLostInput();
  void NoteStalledInput();
  void TellInputLost();
  void TellInputBack();
  QDateTime LastSoundTime() const;
  void InputResumed();
  void EnterInputLost();
  void TryReopenInput();
  void InputProbed(bool available);
  void NoteInputFallback();

  void mmWaveinOpen();
  void mmWaveinStart();
  void mmWaveinPause();
  void mmWaveinRestart();
  void mmWaveinStop();
  void mmWaveinClose();
  void mmWaveoutStart();
  void mmWaveoutPause();
  void mmWaveoutRestart();
  void mmWaveoutStop();
  // The spectrum follows the playback: the sound last played is analysed a few times a second.
  void ShowPlayedSpectrum();
  void EmitSpectrum(const std::array<int, PeakDetector::kNumPeaks>& peaks, long long volume);

  QDateTime Now() const { return now_(); }
  std::uint32_t Clock() const { return clock_(); }

  AppSettings* settings_;
  std::unique_ptr<CaptureChain> chain_;
  std::unique_ptr<WaveInput> input_;
  VolumeStage speaker_volume_{5};
  std::unique_ptr<WaveOutput> output_;
  CallRowWriter* rows_ = nullptr;
  MsClock clock_ = SteadyMs;
  std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };

  QTimer time_autostart_;
  QTimer time_rec_;
  bool clock_running_ = false;
  bool display_shown_ = true;
  long long block_behind_ms_ = 0;  // the block being handled was heard this long ago
  QTimer input_check_;   // runs while the input is started
  QTimer input_reopen_;  // the next attempt to open a lost input
  InputWatchdog watchdog_;
  bool input_lost_ = false;
  bool input_stalled_ = false;  // lost, but its stream is still open and may deliver again
  int reopen_attempt_ = 0;
  std::thread input_probe_;
  QString fallback_noted_;            // the chosen device whose stand-in was reported
  std::optional<QDateTime> take_end_;  // the end of a take cut off by a lost device: its last sound
  QTimer time_play_spectrum_;
  PeakDetector played_peaks_;

  bool auto_checked_ = false;
  AutoAction auto_action_ = AutoAction::kStop;
  bool auto_restart_ = false;
  std::uint32_t level_mark_ = 0;
  long long block_count_ = 0;
  long long last_seq_ = 0;         // the block being handled
  long long loud_from_seq_ = 1;    // first block of the current loud stretch
  long long session_first_seq_ = 1;  // first block since the input device last started
  std::optional<long long> head_from_seq_;  // the pending automatic take starts its file here
  bool await_call_end_ = false;  // a take's file failed: no new take until the line has been quiet
  int file_counter_ = 0;
  int row_counter_ = 0;
  int takes_this_run_ = 0;
  bool recording_connected_ = false;
  QString take_path_;       // the file given to the writer for the next or current take
  QDateTime take_start_;
  QString take_record_id_;  // the current take's row, as its writer named it
  long long position_base_ = 0;  // the device's position where the clock's zero is (a take begun while it ran)
  std::uint32_t take_clock_start_ = 0;  // clock reading at the take's start, for its maximum length
  bool take_file_open_ = false;
  bool slider_tracking_ = false;
  int play_position_ = 0;
  int position_max_ = 16384;
  int position_ = 0;
  QString player_file_;
  Buttons buttons_;
  int mic_volume_position_ = VolumeStage::kUnity;
  int speaker_volume_position_ = VolumeStage::kUnity;
  bool recording_indicator_ = false;
  LineCallTracker line_calls_;
  long long line_ms_ = 0;              // steady milliseconds for the tracker
  std::uint32_t line_clock_seen_ = 0;  // the clock reading line_ms_ was last advanced to
  bool line_clock_started_ = false;
  std::optional<LineCaller> take_caller_;  // what the line told about the call being recorded
};
