#include "recorder/recorder.h"

#include "config/cp949.h"
#include "recorder/file_input.h"
#include "recorder/portaudio_devices.h"
#include "recorder/take_file_name.h"
#include "recorder/time_text.h"
#include "recorder/wave_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <algorithm>
#include <chrono>

namespace {
const QString kOpenFailed = QStringLiteral("입력 장치 열기 실패, 환경을 다시 확인해 주세요!");
const QString kStartFailed = QStringLiteral("입력 장치 시작 실패. 환경을 다시 확인해 주세요!");
// How far back before the start delay an automatic take's head can reach.
constexpr int kTakeHeadReachMs = 14000;

const QString kWriteFailed =
    QStringLiteral("녹음 파일을 저장하지 못했습니다. 디스크 공간과 녹음 폴더를 확인해 주세요!\n%1");
const QString kCreateFailed =
    QStringLiteral("녹음 파일을 만들지 못해 이 통화를 녹음하지 못했습니다. 녹음 폴더와 디스크 공간을 확인해 주세요!\n%1");
const QString kOverrun = QStringLiteral(
    "녹음 폴더에 제때 쓰지 못해 통화 소리 일부를 잃었습니다. 녹음 폴더(네트워크 공유)와 디스크를 확인해 주세요!\n%1");
// While nothing shows the levels, the capture chain hands on the blocks of about this long together.
constexpr int kGatherMs = 1000;

// How long a button or a block's handling waits for the writer to make or complete a take's file
// before it goes on and lets the writer say when it is done (a recordings folder on a share that
// stalls); as long as the call-row writer is waited for.
constexpr int kStepWaitMs = 500;
// Closing waits this long for the takes' files to be completed, so their rows get their ends.
constexpr int kShutdownStepWaitMs = 3000;

QString FormatText(const AudioFormat& f) {
  return QStringLiteral("PCM - %1 Hz, %2 Bit, %3")
      .arg(f.sample_rate)
      .arg(f.bits)
      .arg(f.channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
}
}  // namespace

Recorder::Recorder(AppSettings* settings, std::unique_ptr<WaveInput> input, std::unique_ptr<WaveOutput> output,
                   QObject* parent)
    : QObject(parent),
      settings_(settings),
      chain_(std::make_unique<CaptureChain>()),
      input_(input ? std::move(input) : std::unique_ptr<WaveInput>(MakeInputDevice(QString(), nullptr))),
      player_(output ? std::move(output) : std::make_unique<PortAudioOutput>()),
      voice_(Clock()),
      recovery_(*input_, *this),
      take_rows_(settings) {
  input_->SetSink(chain_.get());
  chain_->SetBlockHandler([this](const BlockAnalysis& block) { HandleBlock(block); });
  connect(chain_.get(), &CaptureChain::takeWriteFailed, this,
          [this](const QString& path) { emit warningMessage(kWriteFailed.arg(QDir::toNativeSeparators(path))); });
  connect(chain_.get(), &CaptureChain::takeOverrun, this, [this](const QString& path) {
    // Still being made: the name it is to have.
    emit warningMessage(kOverrun.arg(QDir::toNativeSeparators(path.isEmpty() ? take_path_ : path)));
  });
  connect(chain_.get(), &CaptureChain::takeStepDone, this, &Recorder::HandleDoneSteps);

  connect(input_.get(), &WaveInput::opened, this, &Recorder::InputOpened);
  connect(input_.get(), &WaveInput::started, this, &Recorder::InputStarted);
  connect(input_.get(), &WaveInput::paused, this, &Recorder::InputPaused);
  connect(input_.get(), &WaveInput::restarted, this, &Recorder::InputRestarted);
  connect(input_.get(), &WaveInput::stopped, this, &Recorder::InputStopped);
  connect(input_.get(), &WaveInput::closed, this, &Recorder::InputClosed);
  connect(&recovery_, &InputRecovery::notice, this, &Recorder::inputDeviceNotice);

  connect(&player_, &TakePlayer::outputStarted, this,
          [this] { UpdateTransportState(Sender::kOutput, TransportEvent::kOutputStarted); });
  connect(&player_, &TakePlayer::outputPaused, this, [this] { UpdateTransportState(Sender::kOutput, TransportEvent::kPaused); });
  connect(&player_, &TakePlayer::outputRestarted, this,
          [this] { UpdateTransportState(Sender::kOutput, TransportEvent::kRestarted); });
  connect(&player_, &TakePlayer::outputStopped, this, [this] { UpdateTransportState(Sender::kOutput, TransportEvent::kStopped); });
  // The played sound has been through the speaker volume already.
  connect(&player_, &TakePlayer::soundPlayed, this,
          [this](const PeakDetector& played) { EmitSpectrum(played.Peaks(), VolumeStage::kUnity); });
  connect(&player_, &TakePlayer::positionChanged, this, &Recorder::positionChanged);
  connect(&player_, &TakePlayer::speakerVolumeShown, this, &Recorder::speakerVolumeShown);
  connect(&player_, &TakePlayer::errorMessage, this, &Recorder::errorMessage);

  connect(&take_rows_, &TakeRows::takesCountChanged, this, &Recorder::takesCountChanged);
  connect(&take_rows_, &TakeRows::takeStarted, this, &Recorder::takeStarted);
  connect(&take_rows_, &TakeRows::takeEnded, this, &Recorder::takeEnded);
  connect(&take_rows_, &TakeRows::recordEditorRequested, this, &Recorder::recordEditorRequested);
  connect(&take_rows_, &TakeRows::lineNumberRead, this, &Recorder::lineNumberRead);
  connect(&take_rows_, &TakeRows::takeRowFilled, this, &Recorder::takeRowFilled);

  time_autostart_.setInterval(500);
  connect(&time_autostart_, &QTimer::timeout, this, &Recorder::RunAutoAction);
  time_rec_.setInterval(1000);
  connect(&time_rec_, &QTimer::timeout, this, &Recorder::TickClock);
}

Recorder::~Recorder() {
  take_rows_.SetWriter(nullptr);
  Shutdown();
  // A writer held up for good by its file (a share that does not answer) would hold up the end of
  // the program with it: the chain is left to that writer, with nothing of this recorder.
  if (!chain_->Settled(std::chrono::milliseconds(kStepWaitMs))) {
    chain_->SetBlockHandler({});
    input_->SetSink(nullptr);
    (void)chain_.release();
  }
}

void Recorder::SetClock(MsClock clock) {
  clock_ = clock;
  recovery_.SetClock(std::move(clock));
}

void Recorder::SetWallClock(std::function<QDateTime()> now) {
  now_ = now;
  take_rows_.SetWallClock(std::move(now));
}

// ---------------------------------------------------------------- capture chain

void Recorder::ApplyAudioSettings() {
  AppSettings& s = *settings_;
  if (s.wavein_volume > VolumeStage::kMax) s.wavein_volume = VolumeStage::kMax;
  MicVolumeMoved(std::clamp(s.wavein_volume, 0, VolumeStage::kMax));
  // -1 is the system's default input; other negative numbers have no meaning and take it too.
  if (s.RECORD_WAVEIN_DEVICEID < -1) s.RECORD_WAVEIN_DEVICEID = -1;
  input_->SelectDevice(s.RECORD_WAVEIN_DEVICEID, s.RECORD_WAVEIN_DEVICENAME.text());
  if (s.waveout_volume > VolumeStage::kMax) s.waveout_volume = VolumeStage::kMax;
  player_.SetSpeakerVolume(std::clamp(s.waveout_volume, 0, VolumeStage::kMax));
  player_.Output().SetDeviceID(s.RECORD_WAVEOUT_DEVICEID);
  recording_connected_ = false;
  take_path_.clear();
  SetAutoChecked(s.sound_auto_recording != 0);
  if (auto_checked_ && input_->DeviceID() >= -1) {
    auto_restart_ = true;
    ResumeAutoListening(true);
  }
}

void Recorder::StartCapture(bool recording) {
  if (input_->DeviceID() < -1) return;
  QString status;
  if (recording) {
    input_->Close();
    // A listen or stop that the end of the previous take scheduled must not act on this one.
    time_autostart_.stop();
    NameNewTake();
    status = QStringLiteral("녹취 시작됨");
  } else {
    // Listening asked for while a take is still open: the take ends properly first (file and row),
    // or its file would go on taking in the line.
    if (take_file_open_) {
      if (input_->Started()) input_->Stop();
      input_->Close();
    }
    recording_connected_ = false;
    take_path_.clear();
    voice_.DropTakeHead();
    status = QStringLiteral("Sound in");
  }
  ShowCaptureStatus(status);
  if (input_->Opened()) return;
  try {
    OpenInput();
  } catch (const DeviceError& e) {
    if (e.ForGood()) {
      InputFailedForGood(e.message());
      return;
    }
    // With Auto on nobody may be there to answer a box: the device is looked for again instead.
    if (auto_checked_) {
      EnterInputLost();
    } else {
      emit errorMessage(kOpenFailed);
    }
    return;
  }
  // The take's file could not be made, and without Auto nothing is left to do (TakeFileFailed).
  if (!input_->Opened()) return;
  recovery_.NoteFallback();
  if (!input_->Started()) {
    try {
      input_->Start();
    } catch (const DeviceError& e) {
      ShowCaptureStatus(QStringLiteral("녹취 실패"));
      if (e.ForGood()) {
        input_->Close();
        InputFailedForGood(e.message());
        return;
      }
      if (auto_checked_) {
        input_->Close();
        EnterInputLost();
        return;
      }
      emit errorMessage(kStartFailed);
    }
  }
  UpdateTransportState(Sender::kNone, TransportEvent::kCaptureRunning);
}

// A new take's file name, start time and clock; the capture ring gets its input.
void Recorder::NameNewTake() {
  ++file_counter_;
  take_start_ = Now();
  voice_.TakeBegan(Clock());
  // The name it is to have; the writer looks for a free one when it makes the file.
  take_path_ = TakeFilePath(settings_->RECORD_WAVEIN_RECORD_PATH.text(), take_start_, file_counter_);
  if (!player_.Output().Started()) player_.Output().Reset();  // drops what the player had buffered
  recording_connected_ = true;
}

void Recorder::OpenInput() {
  // Keep the start delay and more of the line, so an automatic take can begin its file where the
  // loud stretch began even when this thread was held up: a database that went away holds it for
  // up to its connect time-out (5 s) per attempt, and a failed write is followed by a reconnect.
  chain_->Prepare(input_->PWaveFormat(), static_cast<int>(DelayMs(settings_->sound_level_starttimes)) + kTakeHeadReachMs);
  chain_->SetLineSignalsOn(settings_->line_signal_reading != 0);
  take_rows_.ReadLineCallSettings();
  const std::optional<long long> head = voice_.ClaimTakeHead();
  input_->Open();
  if (recording_connected_ && !take_path_.isEmpty() && !take_file_open_) BeginTakeFile(head, false);
}

CaptureChain::TakeNamer Recorder::TakeNamer(const QDateTime& start) const {
  return [folder = settings_->RECORD_WAVEIN_RECORD_PATH.text(), start, counter = file_counter_](int clashes) {
    return FreeTakeFilePath(folder, start, counter, clashes);
  };
}

// File first, row after: a take whose file could not be made leaves no row.
void Recorder::BeginTakeFile(std::optional<long long> head, bool device_running) {
  auto file = std::make_shared<TakeFile>();
  file->path = take_path_;
  file->start = take_start_;
  take_ = file;
  take_file_open_ = true;
  const std::uint32_t clock = BlockClock();
  AfterStep(chain_->BeginTake(TakeNamer(take_start_), RecordEncodingFromSetting(settings_->RECORD_WAVEOUT_RECORD_FORMAT),
                              head, device_running),
            [this, file, clock](const CaptureChain::TakeStep& step) {
              if (!step.done.get()) {
                TakeFileFailedFor(file, step.error);
                return;
              }
              file->path = step.path;
              file->made = true;
              if (take_ == file) take_path_ = step.path;
              take_rows_.Begin(step.path, file->start, clock);
            });
}

void Recorder::AfterStep(std::shared_ptr<const CaptureChain::TakeStep> step,
                         std::function<void(const CaptureChain::TakeStep&)> then) {
  steps_.push_back({step, std::move(then)});
  step->done.wait_for(std::chrono::milliseconds(kStepWaitMs));
  HandleDoneSteps();
}

void Recorder::HandleDoneSteps() {
  while (!steps_.empty() && steps_.front().step->done.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
    PendingStep next = std::move(steps_.front());
    steps_.pop_front();
    next.then(*next.step);
  }
}

void Recorder::TakeFileFailedFor(const std::shared_ptr<TakeFile>& file, const QString& why) {
  if (take_ != file) {
    // The take is over already; it leaves no row.
    emit warningMessage(kCreateFailed.arg(why));
    return;
  }
  take_.reset();
  take_file_open_ = false;
  chain_->EndTake(input_->Started());  // the chain waits for no file any more
  TakeFileFailed(why);
}

void Recorder::TakeFileFailed(const QString& why) {
  recording_connected_ = false;
  take_path_.clear();
  ShowCaptureStatus(QStringLiteral("녹취 실패"));
  emit warningMessage(kCreateFailed.arg(why));
  if (auto_checked_) {
    // Trying again while this call goes on would fail the same way, once for every start delay.
    voice_.TakeFileFailed();
    auto_action_ = AutoAction::kListen;
    StartCapture(false);
  } else {
    auto_action_ = AutoAction::kStop;
    if (input_->Started()) input_->Stop();
    input_->Close();
    UpdateTransportState(Sender::kNone, TransportEvent::kStopped);
  }
}

void Recorder::StopCapture(bool auto_restart) {
  auto_restart_ = auto_restart;
  voice_.StopAwaitingCallEnd();
  ShowCaptureStatus(QStringLiteral("녹취 종료됨"));
  if (input_->Started()) input_->Stop();
  input_->Close();
}

void Recorder::HandleBlock(const BlockAnalysis& block) {
  voice_.Heard(block.seq);
  last_block_seq_ = block.seq;
  recovery_.BlockArrived();
  // Blocks gathered while nothing shows them are handled together: each counts from when it was heard.
  block_behind_ms_ = display_shown_ ? 0 : block.later_ms;
  // One reading of the clock times both the block's line signals and its voice-activation check.
  const std::uint32_t heard_at = BlockClock();
  take_rows_.ReadLineSignals(block, BytesToMs(static_cast<long long>(kCaptureBlockBytes), input_->PWaveFormat()),
                             heard_at);
  for (const LineSignal& signal : block.line_signals) {
    if (signal.kind == LineSignal::Kind::kCallerId)
      emit callerIdRead(QString::fromStdString(signal.caller.number), QDateTime::currentDateTime().addMSecs(-block.later_ms));
  }
  const int level = block.level;
  const AppSettings& s = *settings_;
  const LevelColour colour = level < s.sound_level_end_base ? LevelColour::kLime
                             : level > s.sound_level_base   ? LevelColour::kYellow
                                                            : LevelColour::kSilver;
  emit levelChanged(level, colour);
  // The display shows the line after the input volume stage.
  EmitSpectrum(block.peaks, chain_->Volume().Volume());
  CheckVoiceActivationAt(level, heard_at);
  block_behind_ms_ = 0;
}

void Recorder::EmitSpectrum(const std::array<int, PeakDetector::kNumPeaks>& peaks, long long volume) {
  if (!isSignalConnected(QMetaMethod::fromSignal(&Recorder::spectrumChanged))) return;
  QVector<int> bands(static_cast<int>(peaks.size()));
  for (int i = 0; i < bands.size(); ++i) {
    bands[i] = static_cast<int>(std::min<long long>(peaks[static_cast<std::size_t>(i)] * volume / VolumeStage::kUnity, 32768));
  }
  emit spectrumChanged(bands);
}

void Recorder::CheckVoiceActivation(int level) { CheckVoiceActivationAt(level, BlockClock()); }

void Recorder::CheckVoiceActivationAt(int level, std::uint32_t heard_at) {
  SplitTakeAtMaximumLength();
  VoiceActivation::Devices devices;
  devices.playing = player_.Output().Started();
  devices.auto_on = auto_checked_;
  devices.input_running = input_->Started() && !input_->Paused();
  devices.input_paused = input_->Paused();
  devices.recording = recording_connected_;
  switch (voice_.Check(level, heard_at, devices, *settings_)) {
    case VoiceActivation::Decision::kNone:
      break;
    case VoiceActivation::Decision::kStartTake:
      auto_action_ = AutoAction::kRecord;
      if (!time_autostart_.isActive()) time_autostart_.start();
      break;
    case VoiceActivation::Decision::kEndTake:
      EndTakeKeepListening();
      break;
  }
}

bool Recorder::SplitTakeAtMaximumLength() {
  if (player_.Output().Started() || !recording_connected_ || !take_file_open_) return false;
  if (!input_->Started() || input_->Paused()) return false;
  // Without a maximum the clock is not read.
  const std::int64_t minutes = settings_->sound_level_stoptimes;
  if (minutes <= 0 || !voice_.TakeAtMaximum(Clock(), minutes)) return false;
  const QDateTime at = Now();
  ++file_counter_;
  const std::shared_ptr<TakeFile> old = take_;
  auto next = std::make_shared<TakeFile>();
  next->path = TakeFilePath(settings_->RECORD_WAVEIN_RECORD_PATH.text(), at, file_counter_);
  next->start = at;
  take_ = next;
  take_path_ = next->path;
  take_start_ = at;
  // Made or not, the next try is one maximum length later.
  voice_.MeasureTakeFrom(Clock());
  AfterStep(chain_->SplitTake(TakeNamer(at), RecordEncodingFromSetting(settings_->RECORD_WAVEOUT_RECORD_FORMAT)),
            [this, old, next, at](const CaptureChain::TakeStep& step) {
              if (!step.done.get()) {
                // The take goes on in its file, so nothing is lost.
                *next = *old;
                if (take_ == next) {
                  take_path_ = old->path;
                  take_start_ = old->start;
                }
                emit warningMessage(kCreateFailed.arg(step.error));
                return;
              }
              if (old->made) CompleteTakeRow(*old, at, step);
              next->path = step.path;
              next->made = true;
              if (take_ == next) take_path_ = step.path;
              take_rows_.BeginNextFile(step.path, at);
            });
  return true;
}

void Recorder::RunAutoAction() {
  time_autostart_.stop();
  if (player_.Output().Started() || player_.Output().Paused()) return;
  switch (auto_action_) {
    case AutoAction::kStop:
      StopCapture(false);
      break;
    case AutoAction::kListen:
      StartCapture(false);
      break;
    case AutoAction::kRecord:
      if (input_->Started() && !input_->Paused() && !take_file_open_) {
        StartTakeOnRunningInput();
        break;
      }
      input_->Close();
      StartCapture(true);
      break;
  }
}

// Closing and reopening the device for a take would lose the line for as long as the sound
// system takes to open it (a tenth of a second on a quiet machine, seconds on a busy one), at the
// start of every call: an automatic take begins and ends on the running device instead.
void Recorder::StartTakeOnRunningInput() {
  NameNewTake();
  ShowCaptureStatus(QStringLiteral("녹취 시작됨"));
  const std::optional<long long> head = voice_.ClaimTakeHead();
  position_base_ = input_->Position();
  BeginTakeFile(head, true);
  if (!take_file_open_) return;  // could not be made, said by TakeFileFailed
  UpdateTransportState(Sender::kNone, TransportEvent::kCaptureRunning);
}

void Recorder::EndTakeKeepListening() {
  if (!take_file_open_ || !input_->Started() || input_->Paused()) {
    StopCapture(true);
    return;
  }
  ShowCaptureStatus(QStringLiteral("녹취 종료됨"));
  voice_.StopAwaitingCallEnd();
  CompleteTake(true);
  recording_connected_ = false;
  take_path_.clear();
  voice_.DropTakeHead();
  UpdateTransportState(Sender::kInput, TransportEvent::kStopped);
  // Listening from the next block on: the next take's head never reaches back into this one.
  voice_.ListeningFrom(chain_->NextBlockSeq());
  position_base_ = input_->Position();
  auto_action_ = AutoAction::kListen;
  ShowCaptureStatus(QStringLiteral("Sound in"));
  UpdateTransportState(Sender::kNone, TransportEvent::kCaptureRunning);
}

void Recorder::AutoClicked(bool checked) {
  auto_checked_ = checked;
  emit autoCheckedChanged(checked);
  StopPlayback();
  StopCapture(false);
  settings_->sound_auto_recording = checked ? 1 : 0;
  SaveAppSettings(*settings_);
  if (checked)
    ResumeAutoListening(true);
  else
    auto_action_ = AutoAction::kStop;
}

void Recorder::ResumeAutoListening(bool on) {
  if (on) {
    auto_action_ = AutoAction::kListen;
    if (!time_autostart_.isActive()) time_autostart_.start();
  } else {
    time_autostart_.stop();
  }
}

void Recorder::SetAutoChecked(bool checked) {
  if (auto_checked_ == checked) return;
  auto_checked_ = checked;
  emit autoCheckedChanged(checked);
}

void Recorder::ResetLevelDisplay() {
  const AppSettings& s = *settings_;
  emit clockDigitsChanged(QStringLiteral("0000"));
  recording_indicator_ = false;
  emit recordingIndicatorChanged(false);
  emit levelDisplayReset(QStringLiteral("%1.%2").arg(s.sound_level_base).arg(s.sound_level_end_base),
                         s.SOUND_LIMIT_SENSITIVY, FormatText(input_->PWaveFormat()));
}

// ---------------------------------------------------------------- the input device's events

void Recorder::InputOpened() { UpdateTransportState(Sender::kInput, TransportEvent::kOpened); }

void Recorder::InputStarted() {
  position_base_ = 0;
  // Blocks before this belong to an earlier run of the device (a take that just ended): the head
  // of an automatic take never reaches back into them.
  voice_.ListeningFrom(chain_->NextBlockSeq());
  recovery_.Watch();
  UpdateTransportState(Sender::kInput, TransportEvent::kStarted);
}

void Recorder::InputPaused() {
  recovery_.StopWatching();
  UpdateTransportState(Sender::kInput, TransportEvent::kPaused);
}

void Recorder::InputRestarted() {
  recovery_.Watch();
  UpdateTransportState(Sender::kInput, TransportEvent::kRestarted);
}

void Recorder::InputClosed() {
  // A device that failed to start closes without a stop event: its take still ends here.
  if (recording_connected_ && take_file_open_) CompleteTake();
  UpdateTransportState(Sender::kInput, TransportEvent::kClosed);
}

void Recorder::InputStopped() {
  recovery_.StopWatching();
  if (recording_connected_ && take_file_open_) {
    CompleteTake();
    UpdateTransportState(Sender::kInput, TransportEvent::kStopped);
    if (auto_restart_ && auto_checked_) {
      ResumeAutoListening(true);
      return;
    }
  }
  auto_action_ = AutoAction::kStop;
  UpdateTransportState(Sender::kInput, TransportEvent::kStopped);
}

void Recorder::CompleteTake(bool device_running) {
  const std::shared_ptr<TakeFile> file = std::exchange(take_, nullptr);
  // When it ends is now (a take cut off by a lost device: its last sound), however long the writer
  // takes to complete its file; with the device running, the blocks after this one are not its.
  const QDateTime end = take_end_.value_or(Now());
  const std::uint32_t clock = BlockClock();
  take_file_open_ = false;
  AfterStep(chain_->EndTake(device_running, last_block_seq_), [this, file, end, clock](const CaptureChain::TakeStep& step) {
    // The call is over: whether anybody answered goes to its row before the row is completed.
    take_rows_.CallEnded(clock);
    if (file && file->made) CompleteTakeRow(*file, end, step);
  });
}

void Recorder::CompleteTakeRow(const TakeFile& file, const QDateTime& end, const CaptureChain::TakeStep& step) {
  const long long completed_bytes = step.completed_bytes;
  const long long completed_length_ms = step.completed_length_ms;
  // The size was read by the writer as it completed the file (a file removed meanwhile has no
  // audio to count), so a share that stalls holds up no one here.
  const bool exists = completed_bytes >= 0;
  if (exists) player_.LoadTake(file.path, completed_length_ms);
  player_.Rewind();
  take_rows_.Complete(file.path, file.start, end, std::max(0LL, completed_bytes));
}

// ---------------------------------------------------------------- a lost input device

void Recorder::InputStalled() {
  if (take_file_open_) {
    take_end_ = recovery_.LastSoundTime(Now());
    EndTakeKeepListening();
    take_end_.reset();
  }
  ShowCaptureStatus(QStringLiteral("입력 장치 끊김"));
}

void Recorder::InputResumed() {
  // What the stream held back arrives now and is heard like any sound: the quiet rule starts a
  // new take with its head.
  voice_.InputResumed(Clock());
  ShowCaptureStatus(QStringLiteral("Sound in"));
}

void Recorder::InputGivenUp() {
  // A take in progress ends like one ended by the quiet rule, at the time of its last sound.
  if (take_file_open_) take_end_ = recovery_.LastSoundTime(Now());
  auto_restart_ = false;
  time_autostart_.stop();
  ShowCaptureStatus(QStringLiteral("입력 장치 끊김"));
  input_->Abandon();
  take_end_.reset();
  EnterInputLost();
}

bool Recorder::InputFound() {
  if (auto_checked_ && !input_->Started() && !player_.Output().Started()) {
    auto_restart_ = true;
    StartCapture(false);
    return input_->Started();
  }
  return true;
}

// Looking for it again would fail the same way for ever: said once, and listening ends.
void Recorder::InputFailedForGood(const QString& why) {
  input_unusable_ = true;
  recording_connected_ = false;
  take_path_.clear();
  auto_restart_ = false;
  auto_action_ = AutoAction::kStop;
  time_autostart_.stop();
  recovery_.Stop();
  ShowCaptureStatus(QStringLiteral("녹취 실패"));
  UpdateTransportState(Sender::kNone, TransportEvent::kStopped);
  emit errorMessage(why);
}

void Recorder::EnterInputLost() {
  auto_action_ = AutoAction::kStop;
  recovery_.LookForInput();
}

// ---------------------------------------------------------------- transport and clock

void Recorder::UpdateTransportState(Sender sender, TransportEvent event) {
  if (player_.SliderTracking()) return;
  ResetLevelDisplay();
  // Blocks already cut but not yet seen here (the tail of a take, flushed at the stop) are not
  // the start of a loud stretch.
  voice_.TransportChanged(Clock(), chain_->NextBlockSeq());
  Buttons& b = buttons_;
  switch (event) {
    case TransportEvent::kOpened:
      return;
    case TransportEvent::kOutputStarted:
      SetClockRunning(true);
      b = {false, false, false, true, true};
      break;
    case TransportEvent::kStarted:
    case TransportEvent::kRestarted:
      b = {false, false, false, true, true};
      break;
    case TransportEvent::kPaused:
      b = {false, sender == Sender::kInput, sender == Sender::kOutput, false, false};
      break;
    case TransportEvent::kCaptureRunning:
      SetClockRunning(true);
      b = {false, false, false, false, true};
      break;
    case TransportEvent::kStopped:
    case TransportEvent::kClosed:
      SetClockRunning(false);
      b = {true, true, player_.HasFile(), false, false};
      break;
  }
  emit transportChanged(b);
}

void Recorder::SetClockRunning(bool on) {
  if (on == clock_running_) return;
  clock_running_ = on;
  ApplyClockTimer();
  emit clockRunningChanged(on);
}

void Recorder::SetDisplayShown(bool shown) {
  if (shown == display_shown_) return;
  display_shown_ = shown;
  // Shown, the levels follow every block; otherwise the blocks may come a second's worth at a time.
  const int gather_ms = shown ? 0 : kGatherMs;
  chain_->SetGatherMs(gather_ms);
  recovery_.SetGatherMs(gather_ms);
  ApplyClockTimer();
  if (shown && clock_running_) TickClock();  // the clock and slider are current at once
}

// The clock, the slider and the recording light only show: nobody sees them while nothing shows them.
void Recorder::ApplyClockTimer() {
  if (clock_running_ && display_shown_) {
    if (!time_rec_.isActive()) time_rec_.start();
  } else {
    time_rec_.stop();
  }
}

void Recorder::ShowCaptureStatus(const QString& text) { emit captureStatusChanged(text); }

void Recorder::TickClock() {
  long long position;
  if (input_->Started()) {
    recording_indicator_ = recording_connected_ && !recording_indicator_;
    emit recordingIndicatorChanged(recording_indicator_);
    position = std::max(0LL, input_->Position() - position_base_);
  } else if (player_.Output().Started()) {
    position = player_.Output().Position();
  } else {
    return;
  }
  if (player_.SliderTracking()) return;
  const int pos = static_cast<int>(std::min<long long>(position, 0x7fffffff));
  player_.ShowPosition(pos, input_->Started() ? pos : player_.PositionMaximum());
  const QString digits = ClockDigits(TimeToString(position));
  if (!digits.isEmpty()) emit clockDigitsChanged(digits);
}

// ---------------------------------------------------------------- buttons

void Recorder::RecordPressed() {
  if (input_->Paused()) {
    try {
      input_->Restart();
    } catch (const DeviceError&) {
      emit errorMessage(kStartFailed);
    }
    return;
  }
  voice_.DropTakeHead();
  StartCapture(true);
}

void Recorder::StopPressed() {
  StopCapture(false);
  StopPlayback();
}

void Recorder::PausePressed() {
  if (input_->Started() && !input_->Paused()) {
    input_->Pause();
  } else {
    player_.Pause();
  }
}

void Recorder::PlayPressed() {
  if (player_.ContinuePaused()) return;
  StopCapture(false);
  player_.Play();
}

void Recorder::MicVolumeMoved(int position) {
  mic_volume_position_ = std::clamp(position, 0, VolumeStage::kMax);
  chain_->Volume().SetVolume(mic_volume_position_);
}

void Recorder::PositionDragStarted() { player_.SeekStarted(); }
void Recorder::PositionDragEnded(int position) { player_.SeekEnded(position); }
void Recorder::SpeakerVolumeMoved(int position) { player_.SetSpeakerVolume(position); }
void Recorder::SpeakerVolumeDragStarted() { player_.SpeakerVolumeDragStarted(); }
void Recorder::SpeakerVolumeDragEnded(int position) { player_.SpeakerVolumeDragEnded(position); }

// ---------------------------------------------------------------- close

void Recorder::StoreDeviceSettings() {
  AppSettings& s = *settings_;
  s.wavein_volume = mic_volume_position_;
  s.waveout_volume = player_.SpeakerVolumePosition();
  s.RECORD_WAVEIN_DEVICEID = input_->DeviceID();
  s.RECORD_WAVEOUT_DEVICEID = player_.Output().DeviceID();
  s.RECORD_WAVEIN_DEVICENAME = cp949::FromQStringLossy(input_->ProductName());
  s.RECORD_WAVEOUT_DEVICENAME = cp949::FromQStringLossy(player_.Output().ProductName());
}

void Recorder::Shutdown() {
  auto_restart_ = false;
  time_autostart_.stop();
  recovery_.Stop();
  if (input_->Started()) input_->Stop();
  input_->Close();
  player_.Stop();
  // The rows of the takes get their ends if the writer completes their files in time.
  if (!steps_.empty()) {
    steps_.back().step->done.wait_for(std::chrono::milliseconds(kShutdownStepWaitMs));
    HandleDoneSteps();
  }
  take_rows_.LineEnded();
}
