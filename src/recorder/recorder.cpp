#include "recorder/recorder.h"

#include "config/cp949.h"
#include "config/phone_number.h"
#include "recorder/file_input.h"
#include "recorder/portaudio_devices.h"
#include "recorder/take_file_name.h"
#include "recorder/time_text.h"
#include "recorder/wave_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaMethod>

#include <QMetaObject>

#include <algorithm>

namespace {
const QString kOpenFailed = QStringLiteral("입력 장치 열기 실패, 환경을 다시 확인해 주세요!");
const QString kStartFailed = QStringLiteral("입력 장치 시작 실패. 환경을 다시 확인해 주세요!");
const QString kOutputFailed = QStringLiteral("출력 장치 열기 실패, 환경을 다시 확인해 주세요!");
// How far back before the start delay an automatic take's head can reach.
constexpr int kTakeHeadReachMs = 14000;

const QString kInputLost = QStringLiteral("입력 장치에서 소리가 들어오지 않습니다. 장치를 다시 찾고 있습니다.");
const QString kInputBack = QStringLiteral("입력 장치가 다시 연결되었습니다.");
const QString kInputFallback =
    QStringLiteral("설정한 입력 장치(%1)를 찾을 수 없어 기본 장치로 녹음합니다.");
const QString kWriteFailed =
    QStringLiteral("녹음 파일을 저장하지 못했습니다. 디스크 공간과 녹음 폴더를 확인해 주세요!\n%1");
const QString kCreateFailed =
    QStringLiteral("녹음 파일을 만들지 못해 이 통화를 녹음하지 못했습니다. 녹음 폴더와 디스크 공간을 확인해 주세요!\n%1");
const QString kOverrun = QStringLiteral(
    "녹음 폴더에 제때 쓰지 못해 통화 소리 일부를 잃었습니다. 녹음 폴더(네트워크 공유)와 디스크를 확인해 주세요!\n%1");
constexpr int kSliderMax = 32768;
// While nothing shows the levels, the capture chain hands on the blocks of about this long together.
constexpr int kGatherMs = 1000;

// The take's own file could not be created (the device itself is fine).
class TakeFileError : public DeviceError {
 public:
  using DeviceError::DeviceError;
};

QString FormatText(const AudioFormat& f) {
  return QStringLiteral("PCM - %1 Hz, %2 Bit, %3")
      .arg(f.sample_rate)
      .arg(f.bits)
      .arg(f.channels == 1 ? QStringLiteral("Mono") : QStringLiteral("Stereo"));
}
}  // namespace

Recorder::Recorder(AppSettings* settings, std::unique_ptr<WaveInput> input, std::unique_ptr<WaveOutput> output,
                   QObject* parent)
    : QObject(parent), settings_(settings), chain_(std::make_unique<CaptureChain>()) {
  input_ = input ? std::move(input) : std::unique_ptr<WaveInput>(MakeInputDevice(QString(), nullptr));
  output_ = output ? std::move(output) : std::make_unique<PortAudioOutput>();
  input_->SetSink(chain_.get());
  output_->SetVolumeStage(&speaker_volume_);
  chain_->SetBlockHandler([this](const BlockAnalysis& block) { mmConnector_recordingTrigger(block); });
  connect(chain_.get(), &CaptureChain::takeWriteFailed, this,
          [this](const QString& path) { emit warningMessage(kWriteFailed.arg(QDir::toNativeSeparators(path))); });
  connect(chain_.get(), &CaptureChain::takeOverrun, this,
          [this](const QString& path) { emit warningMessage(kOverrun.arg(QDir::toNativeSeparators(path))); });

  connect(input_.get(), &WaveInput::opened, this, &Recorder::mmWaveinOpen);
  connect(input_.get(), &WaveInput::started, this, &Recorder::mmWaveinStart);
  connect(input_.get(), &WaveInput::paused, this, &Recorder::mmWaveinPause);
  connect(input_.get(), &WaveInput::restarted, this, &Recorder::mmWaveinRestart);
  connect(input_.get(), &WaveInput::stopped, this, &Recorder::mmWaveinStop);
  connect(input_.get(), &WaveInput::closed, this, &Recorder::mmWaveinClose);
  connect(output_.get(), &WaveOutput::started, this, &Recorder::mmWaveoutStart);
  connect(output_.get(), &WaveOutput::paused, this, &Recorder::mmWaveoutPause);
  connect(output_.get(), &WaveOutput::restarted, this, &Recorder::mmWaveoutRestart);
  connect(output_.get(), &WaveOutput::stopped, this, &Recorder::mmWaveoutStop);

  time_autostart_.setInterval(500);
  connect(&time_autostart_, &QTimer::timeout, this, &Recorder::RunAutoAction);
  time_rec_.setInterval(1000);
  connect(&time_rec_, &QTimer::timeout, this, &Recorder::TickClock);
  input_check_.setSingleShot(true);
  connect(&input_check_, &QTimer::timeout, this, &Recorder::CheckInputDelivers);
  input_reopen_.setSingleShot(true);
  connect(&input_reopen_, &QTimer::timeout, this, &Recorder::TryReopenInput);
  time_play_spectrum_.setInterval(50);
  connect(&time_play_spectrum_, &QTimer::timeout, this, &Recorder::ShowPlayedSpectrum);
  level_mark_ = Clock();
}

Recorder::~Recorder() {
  rows_ = nullptr;
  Shutdown();
}

// ---------------------------------------------------------------- capture chain

void Recorder::ApplyAudioSettings() {
  AppSettings& s = *settings_;
  if (s.wavein_volume > kSliderMax) s.wavein_volume = kSliderMax;
  MicVolumeMoved(std::clamp(s.wavein_volume, 0, kSliderMax));
  // -1 is the system's default input; other negative numbers have no meaning and take it too.
  if (s.RECORD_WAVEIN_DEVICEID < -1) s.RECORD_WAVEIN_DEVICEID = -1;
  input_->SelectDevice(s.RECORD_WAVEIN_DEVICEID, s.RECORD_WAVEIN_DEVICENAME.text());
  if (s.waveout_volume > kSliderMax) s.waveout_volume = kSliderMax;
  SpeakerVolumeMoved(std::clamp(s.waveout_volume, 0, kSliderMax));
  output_->SetDeviceID(s.RECORD_WAVEOUT_DEVICEID);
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
    head_from_seq_.reset();
    status = QStringLiteral("Sound in");
  }
  ShowCaptureStatus(status);
  if (input_->Opened()) return;
  try {
    OpenInput();
  } catch (const TakeFileError& e) {
    TakeFileFailed(e.message());
    return;
  } catch (const DeviceError&) {
    // With Auto on nobody may be there to answer a box: the device is looked for again instead.
    if (auto_checked_) {
      EnterInputLost();
    } else {
      emit errorMessage(kOpenFailed);
    }
    return;
  }
  NoteInputFallback();
  // File first, row after: a take whose file could not be made leaves no row.
  if (take_file_open_) BeginTakeRow();
  if (!input_->Started()) {
    try {
      input_->Start();
    } catch (const DeviceError&) {
      ShowCaptureStatus(QStringLiteral("녹취 실패"));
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
  await_call_end_ = false;
  ++file_counter_;
  take_start_ = Now();
  take_clock_start_ = Clock();
  take_path_ = FreeTakeFilePath(settings_->RECORD_WAVEIN_RECORD_PATH.text(), take_start_, file_counter_);
  if (!output_->Started()) output_->Reset();  // drops what the player had buffered
  recording_connected_ = true;
}

void Recorder::OpenInput() {
  // Keep the start delay and more of the line, so an automatic take can begin its file where the
  // loud stretch began even when this thread was held up: a database that went away holds it for
  // up to its connect time-out (5 s) per attempt, and a failed write is followed by a reconnect.
  chain_->Prepare(input_->PWaveFormat(), static_cast<int>(DelayMs(settings_->sound_level_starttimes)) + kTakeHeadReachMs);
  chain_->SetLineSignalsOn(settings_->line_signal_reading != 0);
  line_calls_.SetCallerWindowMs(std::clamp<long long>(settings_->line_callerid_window, 0, 3600) * 1000);
  const std::optional<long long> head = head_from_seq_;
  head_from_seq_.reset();
  if (recording_connected_ && !take_path_.isEmpty() && !take_file_open_) {
    QString error;
    if (!chain_->BeginTake(take_path_, RecordEncodingFromSetting(settings_->RECORD_WAVEOUT_RECORD_FORMAT), head,
                           &error)) {
      throw TakeFileError(error);
    }
    take_file_open_ = true;
  }
  try {
    input_->Open();
  } catch (const DeviceError&) {
    if (take_file_open_) {
      // Nothing was recorded and the take gets no row: leave no empty file behind either.
      chain_->EndTake();
      take_file_open_ = false;
      QFile::remove(take_path_);
    }
    throw;
  }
}

void Recorder::TakeFileFailed(const QString& why) {
  recording_connected_ = false;
  take_path_.clear();
  ShowCaptureStatus(QStringLiteral("녹취 실패"));
  emit warningMessage(kCreateFailed.arg(why));
  if (auto_checked_) {
    // Trying again while this call goes on would fail the same way, once for every start delay.
    await_call_end_ = true;
    auto_action_ = AutoAction::kListen;
    StartCapture(false);
  } else {
    auto_action_ = AutoAction::kStop;
    UpdateTransportState(Sender::kNone, TransportEvent::kStopped);
  }
}

void Recorder::StopCapture(bool auto_restart) {
  auto_restart_ = auto_restart;
  await_call_end_ = false;
  ShowCaptureStatus(QStringLiteral("녹취 종료됨"));
  if (input_->Started()) input_->Stop();
  input_->Close();
}

void Recorder::mmConnector_recordingTrigger(const BlockAnalysis& block) {
  ++block_count_;
  last_seq_ = block.seq;
  NoteInputDelivers();
  // Blocks gathered while nothing shows them are handled together: each counts from when it was heard.
  block_behind_ms_ = display_shown_ ? 0 : block.later_ms;
  ReadLineSignals(block);
  const int level = block.level;
  const AppSettings& s = *settings_;
  const LevelColour colour = level < s.sound_level_end_base ? LevelColour::kLime
                             : level > s.sound_level_base   ? LevelColour::kYellow
                                                            : LevelColour::kSilver;
  emit levelChanged(level, colour);
  // The display shows the line after the input volume stage.
  EmitSpectrum(block.peaks, chain_->Volume().Volume());
  CheckVoiceActivation(level);
  block_behind_ms_ = 0;
}

std::uint32_t Recorder::BlockClock() const {
  const std::uint32_t now = Clock();
  // Never before the last mark: a block heard before a change of the transport counts from it.
  const std::uint32_t since_mark = now - level_mark_;
  return now - static_cast<std::uint32_t>(std::min<long long>(block_behind_ms_, since_mark));
}

void Recorder::EmitSpectrum(const std::array<int, PeakDetector::kNumPeaks>& peaks, long long volume) {
  if (!isSignalConnected(QMetaMethod::fromSignal(&Recorder::spectrumChanged))) return;
  QVector<int> bands(static_cast<int>(peaks.size()));
  for (int i = 0; i < bands.size(); ++i) {
    bands[i] = static_cast<int>(std::min<long long>(peaks[static_cast<std::size_t>(i)] * volume / VolumeStage::kUnity, 32768));
  }
  emit spectrumChanged(bands);
}

void Recorder::ShowPlayedSpectrum() {
  AudioFormat format;
  const std::vector<std::int16_t> sound = output_->TakePlayedSound(&format);
  if (sound.empty() || !format.IsValid()) return;
  played_peaks_.Process(reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size() * sizeof(std::int16_t),
                        format);
  // The played sound has been through the speaker volume already.
  EmitSpectrum(played_peaks_.Peaks(), VolumeStage::kUnity);
}

void Recorder::CheckVoiceActivation(int level) {
  if (output_->Started()) return;
  SplitTakeAtMaximumLength();
  if (!auto_checked_) return;
  const AppSettings& s = *settings_;
  const std::uint32_t block_clock = BlockClock();  // the time this block was heard
  if (input_->Started() && !input_->Paused()) {
    if (recording_connected_) {
      if (level < s.sound_level_end_base) {
        const std::uint32_t elapsed = block_clock - level_mark_;
        if (elapsed > DelayMs(s.sound_level_endtimes)) EndTakeKeepListening();
      } else {
        level_mark_ = block_clock;
      }
    } else if (await_call_end_) {
      // The call whose file failed is still on: its end is waited for like a take's.
      loud_from_seq_ = last_seq_ + 1;
      if (level >= s.sound_level_end_base) {
        level_mark_ = block_clock;
      } else if (block_clock - level_mark_ > DelayMs(s.sound_level_endtimes)) {
        await_call_end_ = false;
        level_mark_ = block_clock;
      }
    } else {
      if (level > s.sound_level_base) {
        const std::uint32_t elapsed = block_clock - level_mark_;
        if (elapsed >= DelayMs(s.sound_level_starttimes)) {
          auto_action_ = AutoAction::kRecord;
          // One block of margin: the first word may begin inside the last block still counted quiet.
          head_from_seq_ = std::max({1LL, session_first_seq_, loud_from_seq_ - 1});
          if (!time_autostart_.isActive()) time_autostart_.start();
        }
      } else {
        level_mark_ = block_clock;
        loud_from_seq_ = last_seq_ + 1;
      }
    }
  } else if (input_->Paused()) {
    level_mark_ = block_clock;
  }
}

bool Recorder::SplitTakeAtMaximumLength() {
  const std::int64_t minutes = settings_->sound_level_stoptimes;
  if (minutes <= 0 || !recording_connected_ || !take_file_open_) return false;
  if (!input_->Started() || input_->Paused()) return false;
  const std::uint32_t elapsed = Clock() - take_clock_start_;
  if (static_cast<std::int64_t>(elapsed) < minutes * 60000) return false;
  const QDateTime at = Now();
  ++file_counter_;
  const QString next = FreeTakeFilePath(settings_->RECORD_WAVEIN_RECORD_PATH.text(), at, file_counter_);
  QString why;
  if (!chain_->SplitTake(next, RecordEncodingFromSetting(settings_->RECORD_WAVEOUT_RECORD_FORMAT), &why)) {
    // The take goes on in its file, so nothing is lost; the next try is one maximum length later.
    take_clock_start_ = Clock();
    emit warningMessage(kCreateFailed.arg(why));
    return false;
  }
  CompleteTakeRow(at);
  take_path_ = next;
  take_start_ = at;
  take_clock_start_ = Clock();
  BeginTakeRow(true);
  return true;
}

void Recorder::RunAutoAction() {
  time_autostart_.stop();
  if (output_->Started() || output_->Paused()) return;
  switch (auto_action_) {
    case AutoAction::kStop:
      StopCapture(false);
      break;
    case AutoAction::kListen:
      StartCapture(false);
      break;
    case AutoAction::kRecord: {
      if (input_->Started() && !input_->Paused() && !take_file_open_) {
        StartTakeOnRunningInput();
        break;
      }
      const std::optional<long long> head = head_from_seq_;
      input_->Close();
      head_from_seq_ = head;
      StartCapture(true);
      break;
    }
  }
}

// Closing and reopening the device for a take would lose the line for as long as the sound
// system takes to open it (a tenth of a second on a quiet machine, seconds on a busy one), at the
// start of every call: an automatic take begins and ends on the running device instead.
void Recorder::StartTakeOnRunningInput() {
  NameNewTake();
  ShowCaptureStatus(QStringLiteral("녹취 시작됨"));
  const std::optional<long long> head = head_from_seq_;
  head_from_seq_.reset();
  QString error;
  if (!chain_->BeginTake(take_path_, RecordEncodingFromSetting(settings_->RECORD_WAVEOUT_RECORD_FORMAT), head, &error,
                         true)) {
    TakeFileFailed(error);
    return;
  }
  take_file_open_ = true;
  position_base_ = input_->Position();
  BeginTakeRow();
  UpdateTransportState(Sender::kNone, TransportEvent::kCaptureRunning);
}

void Recorder::EndTakeKeepListening() {
  if (!take_file_open_ || !input_->Started() || input_->Paused()) {
    StopCapture(true);
    return;
  }
  ShowCaptureStatus(QStringLiteral("녹취 종료됨"));
  await_call_end_ = false;
  CompleteTake(true);
  recording_connected_ = false;
  take_path_.clear();
  head_from_seq_.reset();
  UpdateTransportState(Sender::kInput, TransportEvent::kStopped);
  // Listening from the next block on: the next take's head never reaches back into this one.
  session_first_seq_ = chain_->NextBlockSeq();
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

// ---------------------------------------------------------------- takes and rows

void Recorder::BeginTakeRow(bool same_call) {
  ++takes_this_run_;
  emit takesCountChanged(QStringLiteral("recordfiles : %1").arg(takes_this_run_));
  AddCallRow(take_path_, same_call);
}

void Recorder::AddCallRow(const QString& path, bool same_call) {
  take_record_id_.clear();
  if (!same_call) take_caller_.reset();
  if (rows_ && rows_->IsOpen()) {
    ++row_counter_;
    take_record_id_ = rows_->InsertTakeRow(take_start_, path);
    // A file of a call split at the maximum length is the same call: its row gets the same caller.
    if (same_call && take_caller_) rows_->SetLineCaller(take_record_id_, *take_caller_);
  }
  if (!same_call) {
    // A caller ID read before the take fills its row before an editor opens it.
    line_calls_.TakeStarted(LineMs());
    ApplyLineCalls();
  }
  const QString id = take_record_id_;
  emit takeStarted(path, id);
  if (!id.isEmpty() && settings_->member_auto_edit) emit recordEditorRequested(id);
}

namespace {
// A number read on the line as the status bar shows it: the stored layout, or why there is none.
QString ShownNumber(const std::string& number, CallerId::Absence absence) {
  if (number.empty()) return absence == CallerId::Absence::kPrivate ? QStringLiteral("표시 제한") : QStringLiteral("알 수 없음");
  return QString::fromLatin1(FormatPhoneNumber(std::string_view(number))).trimmed();
}
}  // namespace

void Recorder::ReadLineSignals(const BlockAnalysis& block) {
  const long long now = LineMs();
  for (const LineSignal& signal : block.line_signals) {
    line_calls_.Signal(signal, now);
    // A caller ID is shown as soon as it is read; a dialled number once it is complete (below).
    if (signal.kind == LineSignal::Kind::kCallerId) emit lineNumberRead(QStringLiteral("발신번호: ") + ShownNumber(signal.caller.number, signal.caller.absence));
  }
  // Speech is what the recorder hears as sound, mostly in the voice band (rings are not).
  const bool voice = block.voice_share > 0.5 && block.level > settings_->sound_level_end_base;
  line_calls_.Block(voice, BytesToMs(static_cast<long long>(kCaptureBlockBytes), input_->PWaveFormat()), now);
  ApplyLineCalls();
}

long long Recorder::LineMs() {
  // The clock is 32 bits of milliseconds; the tracker wants a reading that never wraps.
  // Blocks handed over together are read at the moments they were heard, which may be before the
  // last reading: the reading never goes back.
  const std::uint32_t clock = BlockClock();
  if (!line_clock_started_) {
    line_clock_started_ = true;
    line_clock_seen_ = clock;
  } else if (const auto step = static_cast<std::int32_t>(clock - line_clock_seen_); step > 0) {
    line_ms_ += step;
    line_clock_seen_ = clock;
  }
  return line_ms_;
}

void Recorder::ApplyLineCalls() {
  for (const LineCallTracker::Action& action : line_calls_.TakeActions()) {
    const LineCallTracker::Caller& c = action.caller;
    LineCaller caller;
    caller.outgoing = c.outgoing;
    caller.telno = c.number.empty() ? std::string() : FormatPhoneNumber(std::string_view(c.number));
    switch (action.kind) {
      case LineCallTracker::Action::Kind::kTakeCaller:
        if (c.outgoing) emit lineNumberRead(QStringLiteral("착신번호: ") + ShownNumber(c.number, c.absence));
        take_caller_ = caller;
        // An empty id is the open take's row still waiting to be written: the caller waits with it.
        if (rows_ && rows_->SetLineCaller(take_record_id_, caller) && !take_record_id_.isEmpty())
          emit takeRowFilled(take_record_id_);
        break;
      case LineCallTracker::Action::Kind::kTakeMissed:
        // Decided as the take ends, before its row is completed (with a split, its last file's row).
        caller.missed = true;
        if (rows_ && rows_->SetLineCaller(take_record_id_, caller) && !take_record_id_.isEmpty())
          emit takeRowFilled(take_record_id_);
        break;
      case LineCallTracker::Action::Kind::kMissedCall: {
        caller.missed = true;
        if (!rows_ || !rows_->IsOpen()) break;
        const QDateTime when = Now().addMSecs(-(LineMs() - c.at_ms));
        rows_->InsertMissedCallRow(when, caller);
        break;
      }
    }
  }
}

void Recorder::mmWaveinOpen() { UpdateTransportState(Sender::kInput, TransportEvent::kOpened); }
void Recorder::mmWaveinStart() {
  position_base_ = 0;
  // Blocks before this belong to an earlier run of the device (a take that just ended): the head
  // of an automatic take never reaches back into them.
  session_first_seq_ = chain_->NextBlockSeq();
  watchdog_.Arm(Clock(), input_->Deliveries());
  input_check_.start(InputWatchdog::kCheckMs);
  UpdateTransportState(Sender::kInput, TransportEvent::kStarted);
}
void Recorder::mmWaveinPause() {
  input_check_.stop();
  UpdateTransportState(Sender::kInput, TransportEvent::kPaused);
}
void Recorder::mmWaveinRestart() {
  watchdog_.Arm(Clock(), input_->Deliveries());
  input_check_.start(InputWatchdog::kCheckMs);
  UpdateTransportState(Sender::kInput, TransportEvent::kRestarted);
}
void Recorder::mmWaveinClose() {
  // A device that failed to start closes without a stop event: its take still ends here.
  if (recording_connected_ && take_file_open_) CompleteTake();
  UpdateTransportState(Sender::kInput, TransportEvent::kClosed);
}

void Recorder::mmWaveinStop() {
  input_check_.stop();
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
  chain_->EndTake(device_running);
  take_file_open_ = false;
  // The call is over: whether anybody answered goes to its row before the row is completed.
  line_calls_.TakeEnded(LineMs());
  ApplyLineCalls();
  // A take cut off by a lost device ends at its last sound.
  CompleteTakeRow(take_end_.value_or(Now()));
}

void Recorder::CompleteTakeRow(const QDateTime& end) {
  const bool exists = QFileInfo::exists(take_path_);
  if (exists) {
    player_file_ = take_path_;
    output_->SetFileName(player_file_);
  }
  SetPositionSlider(0, static_cast<int>(output_->LengthMs()));
  slider_tracking_ = false;
  play_position_ = 0;
  // The size of the take's own file: a file removed meanwhile has no audio to count.
  const long long size = exists ? std::max(0LL, WaveDataSize(take_path_)) : 0;
  if (rows_) rows_->CompleteTakeRow(take_record_id_, end, size);
  take_record_id_.clear();
  emit takeEnded(take_path_, take_start_, end, size);
}

// ---------------------------------------------------------------- a lost input device

void Recorder::CheckInputDelivers() {
  if (!input_->Started() || input_->Paused()) {
    input_check_.stop();
    return;
  }
  watchdog_.Seen(InputDeliveredAt(), input_->Deliveries());
  const bool silent = watchdog_.Silent(Clock(), input_->Deliveries());
  if (input_->StreamEnded()) {
    AbandonLostInput();
    return;
  } else if (input_stalled_) {
    if (!silent) {
      InputResumed();
    } else if (watchdog_.GivenUp(Clock())) {
      AbandonLostInput();
      return;
    }
  } else if (silent) {
    // While listening by itself the stream is kept open a while longer: it may be on its way to
    // another source and deliver again. The loss is told now, and a take in progress ends now.
    if (auto_checked_ && auto_restart_) {
      NoteStalledInput();
    } else {
      AbandonLostInput();
      return;
    }
  }
  if (input_->Started() && !input_->Paused() && !input_check_.isActive()) input_check_.start(InputWatchdog::kCheckMs);
}

void Recorder::NoteInputDelivers() {
  if (!input_check_.isActive()) return;
  // A stalled stream delivering again is back at once.
  if (input_stalled_) {
    CheckInputDelivers();
    return;
  }
  // A block is proof of life: the check is put off past the next block (or the next blocks
  // handed over together), so a device that delivers never wakes this thread for it; once blocks
  // stop, it checks every kCheckMs again, from when the device was last heard.
  watchdog_.Seen(InputDeliveredAt(), input_->Deliveries());
  if (display_shown_) {
    const long long block_ms = BytesToMs(static_cast<long long>(kCaptureBlockBytes), input_->PWaveFormat());
    input_check_.start(static_cast<int>(std::min<long long>(block_ms, 2000)) + InputWatchdog::kCheckMs);
    return;
  }
  const auto to_limit = static_cast<std::int32_t>(watchdog_.LastSeenAt() + InputWatchdog::kSilenceLimitMs - Clock());
  input_check_.start(std::clamp(to_limit, InputWatchdog::kCheckMs, kGatherMs + InputWatchdog::kCheckMs));
}

std::uint32_t Recorder::InputDeliveredAt() const {
  // Blocks handed over together arrive up to kGatherMs late: the device's own note of its last
  // delivery says when it was last heard.
  if (display_shown_) return Clock();
  const std::uint32_t ago = SteadyMs() - input_->LastDeliveryMs();
  return Clock() - std::min<std::uint32_t>(ago, 60000);
}

void Recorder::NoteStalledInput() {
  input_stalled_ = true;
  if (take_file_open_) {
    take_end_ = LastSoundTime();
    EndTakeKeepListening();
    take_end_.reset();
  }
  ShowCaptureStatus(QStringLiteral("입력 장치 끊김"));
  TellInputLost();
}

void Recorder::InputResumed() {
  input_stalled_ = false;
  // What the stream held back arrives now and is heard like any sound: the quiet rule starts a
  // new take with its head.
  level_mark_ = Clock();
  ShowCaptureStatus(QStringLiteral("Sound in"));
  TellInputBack();
}

void Recorder::AbandonLostInput() {
  input_check_.stop();
  input_stalled_ = false;
  // A take in progress ends like one ended by the quiet rule, at the time of its last sound.
  if (take_file_open_) take_end_ = LastSoundTime();
  auto_restart_ = false;
  time_autostart_.stop();
  ShowCaptureStatus(QStringLiteral("입력 장치 끊김"));
  input_->Abandon();
  take_end_.reset();
  EnterInputLost();
}

void Recorder::EnterInputLost() {
  auto_action_ = AutoAction::kStop;
  TellInputLost();
  if (!input_reopen_.isActive() && !input_probe_.joinable()) {
    input_reopen_.start(InputWatchdog::RetryDelayMs(reopen_attempt_++));
  }
}

// One line when the device goes, however long it stays away, and one when it is back.
void Recorder::TellInputLost() {
  if (input_lost_) return;
  input_lost_ = true;
  reopen_attempt_ = 0;
  emit inputDeviceNotice(kInputLost, true);
}

void Recorder::TellInputBack() {
  input_lost_ = false;
  reopen_attempt_ = 0;
  emit inputDeviceNotice(kInputBack, false);
}

// A take cut off by a lost device ends at the device's last sound.
QDateTime Recorder::LastSoundTime() const {
  return Now().addMSecs(-static_cast<qint64>(Clock() - watchdog_.LastSeenAt()));
}

void Recorder::TryReopenInput() {
  if (!input_lost_ || input_probe_.joinable()) return;
  // Opening a device can take a while (a sound server that does not answer): never on this thread.
  input_probe_ = std::thread([this, probe = input_->MakeProbe()] {
    const bool available = probe();
    QMetaObject::invokeMethod(this, [this, available] { InputProbed(available); }, Qt::QueuedConnection);
  });
}

void Recorder::InputProbed(bool available) {
  if (input_probe_.joinable()) input_probe_.join();
  if (!input_lost_) return;
  if (!available) {
    input_reopen_.start(InputWatchdog::RetryDelayMs(reopen_attempt_++));
    return;
  }
  if (auto_checked_ && !input_->Started() && !output_->Started()) {
    auto_restart_ = true;
    StartCapture(false);  // a failure here is another attempt, not another line for the user
    if (!input_->Started()) return;
  }
  TellInputBack();
}

void Recorder::NoteInputFallback() {
  const QString from = input_->FallbackFrom();
  if (from.isEmpty() || from == fallback_noted_) return;
  fallback_noted_ = from;
  emit inputDeviceNotice(kInputFallback.arg(from), true);
}

void Recorder::UpdateTransportState(Sender sender, TransportEvent event) {
  if (slider_tracking_) return;
  ResetLevelDisplay();
  level_mark_ = Clock();
  // Blocks already cut but not yet seen here (the tail of a take, flushed at the stop) are not
  // the start of a loud stretch.
  loud_from_seq_ = std::max(last_seq_ + 1, chain_->NextBlockSeq());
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
      b = {true, true, !player_file_.isEmpty() && QFileInfo::exists(player_file_), false, false};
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
  chain_->SetGatherMs(shown ? 0 : kGatherMs);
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
  } else if (output_->Started()) {
    position = output_->Position();
  } else {
    return;
  }
  if (slider_tracking_) return;
  const int pos = static_cast<int>(std::min<long long>(position, 0x7fffffff));
  SetPositionSlider(pos, input_->Started() ? pos : position_max_);
  ShowClock(TimeToString(position));
}

void Recorder::ShowClock(const QString& time_text) {
  const int colon = time_text.indexOf(QLatin1Char(':'));
  if (colon < 0) return;
  const int dot = time_text.indexOf(QLatin1Char('.'), colon + 1);
  if (dot < 0) return;
  const QString middle = time_text.mid(colon + 1, dot - colon - 1);
  int minutes = time_text.left(colon).toInt();
  int seconds;
  const int second_colon = middle.indexOf(QLatin1Char(':'));
  if (second_colon >= 0) {
    // From an hour on the text is h:mm:ss.mmm: show the minutes of the hour, as a watch would.
    minutes = middle.left(second_colon).toInt();
    seconds = middle.mid(second_colon + 1).toInt();
  } else {
    seconds = middle.toInt();
  }
  emit clockDigitsChanged(QString::asprintf("%02d%02d", minutes % 100, seconds % 100));
}

void Recorder::SetPositionSlider(int position, int maximum) {
  position_ = position;
  position_max_ = maximum;
  emit positionChanged(position, maximum);
}

void Recorder::ResetTakesThisRun() {
  takes_this_run_ = 0;
  emit takesCountChanged(QStringLiteral("recordfiles : 0"));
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
  head_from_seq_.reset();
  StartCapture(true);
}

void Recorder::StopPressed() {
  StopCapture(false);
  StopPlayback();
}

void Recorder::PausePressed() {
  if (input_->Started() && !input_->Paused()) {
    input_->Pause();
  } else if (output_->Started() && !output_->Paused()) {
    output_->Pause();
  }
}

void Recorder::MicVolumeMoved(int position) {
  mic_volume_position_ = std::clamp(position, 0, kSliderMax);
  chain_->Volume().SetVolume(mic_volume_position_);
}

// ---------------------------------------------------------------- playback

void Recorder::PlayPressed() {
  if (output_->Paused()) {
    try {
      output_->Restart();
    } catch (const DeviceError&) {
      emit errorMessage(kOutputFailed);
    }
    return;
  }
  StopCapture(false);
  if (player_file_.isEmpty() || !QFileInfo::exists(player_file_)) return;
  SetPositionSlider(0, static_cast<int>(output_->LengthMs()));
  try {
    output_->Start();
  } catch (const DeviceError&) {
    emit errorMessage(kOutputFailed);
  }
}

void Recorder::StopPlayback() {
  if (output_->Started()) output_->Stop();
  output_->Close();
}

void Recorder::mmWaveoutStart() {
  play_position_ = 0;
  output_->TakePlayedSound(nullptr);  // nothing left from an earlier playback
  time_play_spectrum_.start();
  SetPositionSlider(0, static_cast<int>(output_->LengthMs()));
  UpdateTransportState(Sender::kOutput, TransportEvent::kOutputStarted);
}

void Recorder::mmWaveoutPause() {
  time_play_spectrum_.stop();
  UpdateTransportState(Sender::kOutput, TransportEvent::kPaused);
}

void Recorder::mmWaveoutRestart() {
  time_play_spectrum_.start();
  UpdateTransportState(Sender::kOutput, TransportEvent::kRestarted);
}

void Recorder::mmWaveoutStop() {
  time_play_spectrum_.stop();
  play_position_ = 0;
  UpdateTransportState(Sender::kOutput, TransportEvent::kStopped);
}

void Recorder::PositionDragStarted() { slider_tracking_ = true; }

void Recorder::PositionDragEnded(int position) {
  position_ = position;
  if (output_->Started() && !output_->Paused()) {
    output_->Pause();
    play_position_ = position;
    output_->SetPositionMs(position);
    output_->Reset();
    try {
      output_->Restart();
    } catch (const DeviceError&) {
      emit errorMessage(kOutputFailed);
    }
  }
  slider_tracking_ = false;
}

void Recorder::SpeakerVolumeMoved(int position) {
  speaker_volume_position_ = std::clamp(position, 0, kSliderMax);
  speaker_volume_.SetVolume(speaker_volume_position_);
  emit speakerVolumeShown(QString::number(speaker_volume_.Volume()));
}

void Recorder::SpeakerVolumeDragStarted() { slider_tracking_ = true; }

void Recorder::SpeakerVolumeDragEnded(int position) {
  speaker_volume_position_ = std::clamp(position, 0, kSliderMax);
  speaker_volume_.SetVolume(speaker_volume_position_);
  slider_tracking_ = false;
}

// ---------------------------------------------------------------- close

void Recorder::StoreDeviceSettings() {
  AppSettings& s = *settings_;
  s.wavein_volume = mic_volume_position_;
  s.waveout_volume = speaker_volume_position_;
  s.RECORD_WAVEIN_DEVICEID = input_->DeviceID();
  s.RECORD_WAVEOUT_DEVICEID = output_->DeviceID();
  s.RECORD_WAVEIN_DEVICENAME = cp949::FromQStringLossy(input_->ProductName());
  s.RECORD_WAVEOUT_DEVICENAME = cp949::FromQStringLossy(output_->ProductName());
}

void Recorder::Shutdown() {
  auto_restart_ = false;
  time_autostart_.stop();
  input_check_.stop();
  input_reopen_.stop();
  input_lost_ = false;
  input_stalled_ = false;
  if (input_probe_.joinable()) input_probe_.join();
  if (input_->Started()) input_->Stop();
  input_->Close();
  if (output_->Started()) output_->Stop();
  output_->Close();
}
