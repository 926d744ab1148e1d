#pragma once
// The recording engine of the main window, without any widget, and the window's one contact with
// it: the transport buttons, the sliders and the Auto box call the handlers below, and the window
// follows the signals. Its parts each have one job: the capture chain (input device, peak
// detector, input volume, take file), voice activation (voice_activation.h), the watch over the
// input device (input_recovery.h), the takes' call rows (take_rows.h) and the player of the last
// take (take_player.h). This class starts and ends the takes, names their files, runs the Auto
// box's half-second timer, keeps the transport buttons and the clock in step with the devices, and
// carries out what the parts decide. Everything runs on the user-interface thread.

#include "config/app_settings.h"
#include "recorder/call_rows.h"
#include "recorder/capture_chain.h"
#include "recorder/input_recovery.h"
#include "recorder/ms_clock.h"
#include "recorder/peak_detector.h"
#include "recorder/take_player.h"
#include "recorder/take_rows.h"
#include "recorder/voice_activation.h"
#include "recorder/wave_devices.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>

#include <array>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Recorder : public QObject, private InputRecovery::Host {
  Q_OBJECT

 public:
  enum class AutoAction { kStop, kListen, kRecord };
  enum class LevelColour { kLime, kYellow, kSilver };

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

  void SetClock(MsClock clock);
  void SetWallClock(std::function<QDateTime()> now);
  void SetCallRows(CallRowWriter* rows) { take_rows_.SetWriter(rows); }

  WaveInput* Input() const { return input_.get(); }
  WaveOutput* Output() const { return &player_.Output(); }
  CaptureChain& Chain() { return *chain_; }

  // -- Capture and voice activation
  void ApplyAudioSettings();
  void StartCapture(bool recording);
  void StopCapture(bool auto_restart);
  // The voice-activation check of one block's level, as the block handler makes it.
  void CheckVoiceActivation(int level);
  // What the Auto box's timer does half a second after an automatic action became due.
  void RunAutoAction();
  // The clock's once-a-second update: the clock, the position slider and the recording light.
  void TickClock();
  void ResetLevelDisplay();

  // -- Window handlers
  void RecordPressed();
  void StopPressed();
  void PausePressed();
  void PlayPressed();
  void AutoClicked(bool checked);
  void MicVolumeMoved(int position);
  void PositionDragStarted();
  void PositionDragEnded(int position);
  void SpeakerVolumeMoved(int position);
  void SpeakerVolumeDragStarted();
  void SpeakerVolumeDragEnded(int position);
  // On: listening resumes half a second later (after a take, the Auto box, the settings dialog).
  // Off: a pending restart is cancelled.
  void ResumeAutoListening(bool on);
  void SetAutoChecked(bool checked);  // sets the box without its click handler
  bool AutoChecked() const { return auto_checked_; }
  void StopPlayback() { player_.Stop(); }

  // Copies the live device ids, names and volumes into the settings (at close and after the
  // settings dialog), then stops and closes both devices; a take in progress is completed.
  void StoreDeviceSettings();
  void Shutdown();

  // -- State, for the window and for tests
  // What the Auto box's timer does when it fires, and whether it is set to fire.
  AutoAction PendingAutoAction() const { return auto_action_; }
  bool AutoActionDue() const { return time_autostart_.isActive(); }
  // Listening resumes by itself after the input device stops.
  bool AutoRestart() const { return auto_restart_; }
  int FileCounter() const { return file_counter_; }
  void ResetTakesThisRun() { take_rows_.ResetTakesThisRun(); }
  bool Recording() const { return recording_connected_; }  // the capture ring has its input
  const QString& PlayerFile() const { return player_.File(); }
  QString CurrentTakePath() const { return take_path_; }
  bool TakeInProgress() const { return take_file_open_; }
  // The input device stopped delivering and is being looked for again.
  bool InputLost() const { return recovery_.Lost(); }
  // The input failed in a way no retry mends (a line file that cannot be read): errorMessage said
  // why, and it is not looked for again.
  bool InputUnusable() const { return input_unusable_; }
  const Buttons& TransportButtons() const { return buttons_; }
  bool ClockRunning() const { return clock_running_; }
  // The clock is updated once a second: it runs, and something shows it.
  bool ClockTicking() const { return time_rec_.isActive(); }
  // Whether anything shows the levels, the clock, the position slider and the recording light (a
  // window that is visible). Off, the clock's once-a-second timer does not run and the blocks of
  // the line reach this thread about a second's worth at a time (each still counted from when it
  // was heard, and a take's blocks at once); on again, all is brought up to date.
  void SetDisplayShown(bool shown);
  bool DisplayShown() const { return display_shown_; }
  int MicVolume() const { return mic_volume_position_; }
  int SpeakerVolumePosition() const { return player_.SpeakerVolumePosition(); }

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
  // A caller ID was read on the line: the number as sent (digits; empty when withheld or
  // unavailable) and the wall-clock moment the block that completed it was heard.
  void callerIdRead(const QString& number, const QDateTime& heard);
  // The row `record_id` was filled with what the line told (caller, direction, missed state).
  void takeRowFilled(const QString& record_id);

 private:
  enum class Sender { kNone, kInput, kOutput };
  enum class TransportEvent { kOpened, kOutputStarted, kStarted, kRestarted, kPaused, kCaptureRunning, kStopped, kClosed };

  // A block's analysis reached this thread.
  void HandleBlock(const BlockAnalysis& block);
  void CheckVoiceActivationAt(int level, std::uint32_t heard_at);
  // The maximum file length, `sound_level_stoptimes` minutes (0 or less: none), measured on the
  // clock from the file's start: a take that reaches it goes on in a new file with a row of its
  // own, without stopping the device, so no sound falls between the files. The old file and row
  // are completed. Called for every block; true when it split the take.
  bool SplitTakeAtMaximumLength();
  // One file of a take: the name asked for, then the file made; when it began; whether it was made
  // (and has its row).
  struct TakeFile {
    QString path;
    QDateTime start;
    bool made = false;
  };
  // A step of a take's file on the writer thread and what follows it here. Steps are followed up in
  // the order they were asked for: at once when the writer is done within a moment, otherwise when
  // it says so, so a recordings folder that stalls holds up neither the buttons nor the blocks.
  struct PendingStep {
    std::shared_ptr<const CaptureChain::TakeStep> step;
    std::function<void(const CaptureChain::TakeStep&)> then;
  };
  void AfterStep(std::shared_ptr<const CaptureChain::TakeStep> step, std::function<void(const CaptureChain::TakeStep&)> then);
  void HandleDoneSteps();
  CaptureChain::TakeNamer TakeNamer(const QDateTime& start) const;
  // Asks the writer for the take's file (take_path_, take_start_); its row follows once it is made.
  void BeginTakeFile(std::optional<long long> head, bool device_running);
  void TakeFileFailedFor(const std::shared_ptr<TakeFile>& file, const QString& why);
  // Completes the open take: its file, the player's file and slider, its row.
  void CompleteTake(bool device_running = false);
  void StartTakeOnRunningInput();
  void NameNewTake();
  void EndTakeKeepListening();
  // The take's file is complete: the player's file and slider, the row, takeEnded.
  void CompleteTakeRow(const TakeFile& file, const QDateTime& end, const CaptureChain::TakeStep& step);
  // The take's file could not be created: no row; said once, and with Auto on the next try is the
  // next call (after the line has been quiet for the end delay).
  void TakeFileFailed(const QString& why);
  void UpdateTransportState(Sender sender, TransportEvent event);
  void SetClockRunning(bool on);
  void ApplyClockTimer();
  void ShowCaptureStatus(const QString& text);
  void OpenInput();
  void EnterInputLost();
  void InputFailedForGood(const QString& why);
  // The clock at the moment the block being handled was heard.
  std::uint32_t BlockClock() const { return voice_.HeardAt(Clock(), block_behind_ms_); }

  // InputRecovery::Host
  bool ListensByItself() const override { return auto_checked_ && auto_restart_; }
  void InputStalled() override;
  void InputResumed() override;
  void InputGivenUp() override;
  bool InputFound() override;

  void InputOpened();
  void InputStarted();
  void InputPaused();
  void InputRestarted();
  void InputStopped();
  void InputClosed();
  void EmitSpectrum(const std::array<int, PeakDetector::kNumPeaks>& peaks, long long volume);

  QDateTime Now() const { return now_(); }
  std::uint32_t Clock() const { return clock_(); }

  AppSettings* settings_;
  MsClock clock_ = SteadyMs;
  std::function<QDateTime()> now_ = [] { return QDateTime::currentDateTime(); };
  std::unique_ptr<CaptureChain> chain_;
  std::unique_ptr<WaveInput> input_;
  TakePlayer player_;
  VoiceActivation voice_;
  InputRecovery recovery_;
  TakeRows take_rows_;

  QTimer time_autostart_;
  QTimer time_rec_;
  bool clock_running_ = false;
  bool display_shown_ = true;
  long long block_behind_ms_ = 0;  // the block being handled was heard this long ago
  std::optional<QDateTime> take_end_;  // the end of a take cut off by a lost device: its last sound

  bool auto_checked_ = false;
  AutoAction auto_action_ = AutoAction::kStop;
  bool auto_restart_ = false;
  int file_counter_ = 0;
  bool recording_connected_ = false;
  QString take_path_;       // the file of the next or current take (the name asked for until it is made)
  std::shared_ptr<TakeFile> take_;  // the current take's file
  std::deque<PendingStep> steps_;
  long long last_block_seq_ = CaptureChain::kAllBlocks;  // the block last handled
  QDateTime take_start_;
  long long position_base_ = 0;  // the device's position where the clock's zero is (a take begun while it ran)
  bool take_file_open_ = false;
  Buttons buttons_;
  int mic_volume_position_ = VolumeStage::kUnity;
  bool recording_indicator_ = false;
  bool input_unusable_ = false;
};
