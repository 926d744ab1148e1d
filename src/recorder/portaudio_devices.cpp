#include "recorder/portaudio_devices.h"

#include "config/cp949.h"
#include "recorder/portaudio_library.h"
#include "recorder/run_aside.h"

#include <portaudio.h>

#include <QMetaObject>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <utility>
#include <vector>

namespace {

// PortAudio index of the n-th device of a kind, -1 for the default, or paNoDevice. Lock held.
PaDeviceIndex PaIndex(int id, bool input) {
  if (id == -1) return input ? Pa_GetDefaultInputDevice() : Pa_GetDefaultOutputDevice();
  if (id < 0) return paNoDevice;
  int n = 0;
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (!info) continue;
    if ((input ? info->maxInputChannels : info->maxOutputChannels) > 0 && n++ == id) return i;
  }
  return paNoDevice;
}

// A stored name is cut to its field in the settings file: compare the live name cut the same way.
bool SameDeviceName(const char* live, const QString& stored) {
  const std::string a = cp949::FromQStringLossy(QString::fromLocal8Bit(live));
  const std::string b = cp949::FromQStringLossy(stored);
  return !b.empty() && cp949::CutToBytes(a, 39) == cp949::CutToBytes(b, 39);
}

struct InputChoice {
  PaDeviceIndex index = paNoDevice;
  bool fallback = false;  // the default device stands in for a chosen device that is not there
};

// The device to open for a chosen number and name (see PortAudioInput). Lock held.
InputChoice ChooseInput(int id, const QString& name) {
  if (id < -1) return {};
  if (id == -1) return {Pa_GetDefaultInputDevice(), false};
  if (!name.isEmpty()) {
    const PaDeviceIndex count = Pa_GetDeviceCount();
    for (PaDeviceIndex i = 0; i < count; ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (info && info->maxInputChannels > 0 && SameDeviceName(info->name, name)) return {i, false};
    }
  } else if (const PaDeviceIndex i = PaIndex(id, true); i != paNoDevice) {
    return {i, false};
  }
  const PaDeviceIndex fallback = Pa_GetDefaultInputDevice();
  return {fallback, fallback != paNoDevice};
}

// Uses that may come from the window's thread wait this long for the library (see Lock).
constexpr auto kLibraryWait = std::chrono::seconds(2);

// Why a stream cannot be had from the library.
QString LibraryUnusableText(const PortAudioLibrary::Lock& pa) {
  return pa.busy() ? QStringLiteral("소리 장치가 응답하지 않습니다. 잠시 뒤에 다시 하십시오.")
                   : QStringLiteral("소리 장치를 초기화할 수 없습니다.");
}

QStringList Names(bool input) {
  PortAudioLibrary::Lock pa(kLibraryWait);
  QStringList names;
  if (!pa.ok()) return names;
  const PaDeviceIndex count = Pa_GetDeviceCount();
  for (PaDeviceIndex i = 0; i < count; ++i) {
    const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
    if (info && (input ? info->maxInputChannels : info->maxOutputChannels) > 0) {
      names << QString::fromLocal8Bit(info->name);
    }
  }
  return names;
}

QString DeviceName(int id, bool input) {
  PortAudioLibrary::Lock pa(kLibraryWait);
  if (!pa.ok()) return {};
  const PaDeviceIndex i = PaIndex(id, input);
  const PaDeviceInfo* info = i == paNoDevice ? nullptr : Pa_GetDeviceInfo(i);
  return info ? QString::fromLocal8Bit(info->name) : QString();
}

QString PaText(PaError e) { return QString::fromLocal8Bit(Pa_GetErrorText(e)); }

PaStreamParameters CaptureParameters(PaDeviceIndex index, const AudioFormat& f) {
  PaStreamParameters params{};
  params.device = index;
  params.channelCount = f.channels;
  params.sampleFormat = f.bits == 8 ? paUInt8 : paInt16;
  params.suggestedLatency = Pa_GetDeviceInfo(index)->defaultLowInputLatency;
  return params;
}

unsigned long CaptureFrames(const AudioFormat& f) {
  return kCaptureBlockBytes / static_cast<unsigned long>(f.BytesPerFrame());
}

void CloseStream(PortAudioLibrary::Lock& pa, PaStream* stream) {
  Pa_CloseStream(stream);
  pa.StreamClosed();
}

// The work that stops and closes a stream let go of (see RunAside); `keep` is what its callbacks
// use, held until it is closed.
std::function<void()> StopAndClose(PaStream* stream, std::shared_ptr<void> keep) {
  return [stream, keep = std::move(keep)] {
    // Not under the library's lock: it may never return, and the other streams and the device
    // list must go on meanwhile. It touches only this stream.
    Pa_AbortStream(stream);
    PortAudioLibrary::Lock pa;
    // Closing a stream that is still running aborts it again, under the lock: a stream whose
    // abort failed is left open instead (the library is then not started again, see Rescan).
    if (Pa_IsStreamStopped(stream) == 1) CloseStream(pa, stream);
  };
}

// Stopping a stream let go of may take this long before whoever let it go moves on.
constexpr auto kLetGoWait = std::chrono::milliseconds(250);
constexpr auto kLetGoStuck = std::chrono::seconds(5);
// A stop or close of a stream in use is waited for this long (a normal one takes a tenth of a
// second); one not over by then is stuck in the sound library, and the caller goes on without it.
constexpr auto kStopWait = std::chrono::milliseconds(1000);

// Closes a stream on a thread of its own, waiting up to kStopWait; `keep` is what its callbacks
// use, held until it is closed.
void CloseAside(PaStream* stream, std::shared_ptr<void> keep, const char* what) {
  RunAside(
      [stream, keep = std::move(keep)] {
        PortAudioLibrary::Lock pa;
        CloseStream(pa, stream);
      },
      kStopWait, kLetGoStuck, what);
}

// A stop of a stream in use, run aside: when it is not over in time, the stream is let go and
// closed by the stop's own thread once (if ever) the stop returns.
struct PendingStop {
  std::mutex mutex;
  bool over = false;
  bool let_go = false;
};

// Opens the chosen input device as the probe of a lost device does: the library started again
// first when nothing else is open, so that devices plugged in meanwhile are seen; then the device
// must deliver sound within two seconds.
bool ProbeInput(int id, const QString& name, AudioFormat format) {
  PortAudioLibrary::Rescan();
  struct Seen {
    std::mutex mutex;
    std::condition_variable wake;
    bool delivered = false;
  };
  // Shared with the stream's callbacks until the stream is closed, which may be never.
  auto seen = std::make_shared<Seen>();
  PaStream* stream = nullptr;
  {
    PortAudioLibrary::Lock pa(kLibraryWait);
    if (!pa.ok()) return false;
    const InputChoice choice = ChooseInput(id, name);
    if (choice.index == paNoDevice) return false;
    const PaStreamParameters params = CaptureParameters(choice.index, format);
    auto callback = [](const void* input, void*, unsigned long, const PaStreamCallbackTimeInfo*, unsigned long,
                       void* user) {
      auto* s = static_cast<Seen*>(user);
      if (input) {
        std::lock_guard l(s->mutex);
        s->delivered = true;
        s->wake.notify_all();
      }
      return static_cast<int>(paContinue);
    };
    if (Pa_OpenStream(&stream, &params, nullptr, format.sample_rate, CaptureFrames(format), paClipOff, callback,
                      seen.get()) != paNoError) {
      return false;
    }
    pa.StreamOpened();
    if (Pa_StartStream(stream) != paNoError) {
      CloseStream(pa, stream);
      return false;
    }
  }
  bool delivered;
  {
    std::unique_lock l(seen->mutex);
    delivered = seen->wake.wait_for(l, std::chrono::seconds(2), [&] { return seen->delivered; });
  }
  RunAside(StopAndClose(stream, seen), kLetGoWait, kLetGoStuck, "the stream of an input device probe");
  return delivered;
}

}  // namespace

namespace audio_devices {
QStringList InputNames() { return Names(true); }
QStringList OutputNames() { return Names(false); }
}  // namespace audio_devices

// ---- input

// The stream's callbacks reach the device only through this, under its lock; cutting it (device
// null) leaves a stream that may still run, or never stop, with nothing of the device.
struct PortAudioInput::StreamLink {
  explicit StreamLink(PortAudioInput* d) : device(d) {}
  std::mutex mutex;
  PortAudioInput* device;
};

PortAudioInput::PortAudioInput(QObject* parent) : WaveInput(parent) {}

PortAudioInput::~PortAudioInput() {
  if (std::function<void()> close_stream = DetachStream()) {
    RunAside(std::move(close_stream), kLetGoWait, kLetGoStuck, "the stream of an input device");
  }
}

QString PortAudioInput::ProductName() const {
  if (DeviceID() >= 0 && !name_.isEmpty()) return name_;
  return DeviceName(DeviceID(), true);
}

void PortAudioInput::SetDeviceID(int id) { SelectDevice(id, id >= 0 ? DeviceName(id, true) : QString()); }

void PortAudioInput::SelectDevice(int id, const QString& name) {
  WaveInput::SetDeviceID(id);
  name_ = id >= 0 ? name : QString();
}

std::function<bool()> PortAudioInput::MakeProbe() const {
  return [id = DeviceID(), name = name_, format = PWaveFormat()] { return ProbeInput(id, name, format); };
}

void PortAudioInput::DoOpen() {
  PortAudioLibrary::Lock pa(kLibraryWait);
  if (!pa.ok()) throw DeviceError(LibraryUnusableText(pa));
  const InputChoice choice = ChooseInput(DeviceID(), name_);
  if (choice.index == paNoDevice) throw DeviceError(QStringLiteral("입력 장치를 찾을 수 없습니다."));
  const AudioFormat& f = PWaveFormat();
  const PaStreamParameters params = CaptureParameters(choice.index, f);
  PaStream* stream = nullptr;
  auto link = std::make_shared<StreamLink>(this);
  const PaError e = Pa_OpenStream(&stream, &params, nullptr, f.sample_rate, CaptureFrames(f), paClipOff,
                                  &PortAudioInput::Callback, link.get());
  if (e != paNoError) {
    throw DeviceError(QStringLiteral("입력 장치를 열 수 없습니다: %1").arg(PaText(e)));
  }
  pa.StreamOpened();
  Pa_SetStreamFinishedCallback(stream, &PortAudioInput::Finished);
  stream_ = stream;
  link_ = std::move(link);
  // Not ProductName(): it may look the device up, under the lock held here.
  fallback_from_ = !choice.fallback     ? QString()
                   : !name_.isEmpty() ? name_
                                      : QStringLiteral("%1번 장치").arg(DeviceID());
}

void PortAudioInput::DoStart() {
  // A stream whose stop was stuck was let go: a new one is opened in its place.
  if (!stream_) DoOpen();
  ended_ = false;
  started_at_ms_ = SteadyMs();
  PortAudioLibrary::Lock pa(kLibraryWait);
  if (pa.busy()) throw DeviceError(LibraryUnusableText(pa));
  const PaError e = Pa_StartStream(static_cast<PaStream*>(stream_));
  if (e != paNoError) throw DeviceError(QStringLiteral("입력 장치를 시작할 수 없습니다: %1").arg(PaText(e)));
}

void PortAudioInput::DoHalt() {
  if (!stream_) return;
  auto* stream = static_cast<PaStream*>(stream_);
  // A stream silent for a second is failing: its thread may be stuck, which a stop would wait for
  // for good, while an abort cancels it. Both return after the last callback has run. Neither
  // holds the library's lock, which a stuck one would keep from every other stream.
  const std::uint32_t now = SteadyMs();
  const bool abort = std::min(now - LastDeliveryMs(), now - started_at_ms_) > 1000;
  auto pending = std::make_shared<PendingStop>();
  std::shared_ptr<StreamLink> link = link_;
  const bool stopped = RunAside(
      [stream, abort, pending, link] {
        if (abort) {
          Pa_AbortStream(stream);
        } else {
          Pa_StopStream(stream);
        }
        std::lock_guard lock(pending->mutex);
        pending->over = true;
        if (!pending->let_go) return;
        PortAudioLibrary::Lock pa;
        if (Pa_IsStreamStopped(stream) == 1) CloseStream(pa, stream);
      },
      kStopWait, kLetGoStuck, "the stop of an input stream");
  if (stopped) return;
  std::lock_guard lock(pending->mutex);
  if (pending->over) return;
  // Stuck: the stream delivers nothing more to this device, which goes on without it.
  pending->let_go = true;
  {
    std::lock_guard cut(link_->mutex);
    link_->device = nullptr;
  }
  link_.reset();
  stream_ = nullptr;
}

void PortAudioInput::DoClose() {
  if (link_) {
    std::lock_guard cut(link_->mutex);
    link_->device = nullptr;
  }
  std::shared_ptr<StreamLink> link = std::move(link_);
  auto* stream = static_cast<PaStream*>(std::exchange(stream_, nullptr));
  if (stream) CloseAside(stream, std::move(link), "the close of an input stream");
}

std::function<void()> PortAudioInput::DetachStream() {
  if (link_) {
    std::lock_guard lock(link_->mutex);  // a callback in progress is over once this is held
    link_->device = nullptr;
  }
  std::shared_ptr<StreamLink> link = std::move(link_);
  auto* stream = static_cast<PaStream*>(std::exchange(stream_, nullptr));
  if (!stream) return {};
  return StopAndClose(stream, std::move(link));
}

int PortAudioInput::Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*, unsigned long,
                             void* user) {
  auto* link = static_cast<StreamLink*>(user);
  std::lock_guard lock(link->mutex);
  PortAudioInput* device = link->device;
  if (device && input) {
    device->Deliver(static_cast<const std::uint8_t*>(input),
                    frames * static_cast<unsigned long>(device->PWaveFormat().BytesPerFrame()));
  }
  return paContinue;
}

void PortAudioInput::Finished(void* user) {
  // Also after a stop asked for here; only a started device that was not halted counts it.
  auto* link = static_cast<StreamLink*>(user);
  std::lock_guard lock(link->mutex);
  if (link->device) link->device->ended_ = true;
}

// ---- output

// The player's thread reaches the device only through this, under its lock, and never while it
// waits in the sound library: a playback whose stream is stuck there is let go of without it.
struct PortAudioOutput::Playback {
  std::mutex mutex;
  std::condition_variable over_changed;
  PortAudioOutput* device;
  PaStream* stream;
  std::atomic<bool> halt{false};
  bool over = false;
};

PortAudioOutput::PortAudioOutput(QObject* parent) : WaveOutput(parent) {}

PortAudioOutput::~PortAudioOutput() {
  StopStream();
  if (stream_) CloseAside(static_cast<PaStream*>(stream_), nullptr, "the close of an output stream");
}

QString PortAudioOutput::ProductName() const { return DeviceName(DeviceID(), false); }

void PortAudioOutput::SetFileName(const QString& path) {
  if (path == file_name_) return;
  Close();
  std::lock_guard lock(reader_mutex_);
  reader_.Close();
  open_length_ms_ = -1;
  file_name_ = path;
  position_ms_ = 0;
}

long long PortAudioOutput::LengthMs() const {
  if (const long long open = open_length_ms_.load(); open >= 0) return open;
  WaveReader probe;
  return probe.Open(file_name_) ? probe.LengthMs() : 0;
}

void PortAudioOutput::SetPositionMs(long long ms) {
  std::lock_guard lock(reader_mutex_);
  if (reader_.IsOpen()) reader_.SeekMs(ms);
  position_ms_ = reader_.IsOpen() ? reader_.PositionMs() : 0;
}

long long PortAudioOutput::Position() const { return position_ms_.load(); }

void PortAudioOutput::DoOpen() {
  {
    std::lock_guard lock(reader_mutex_);
    QString error;
    if (!reader_.Open(file_name_, &error)) throw DeviceError(error);
    position_ms_ = 0;
    open_length_ms_ = reader_.LengthMs();
  }
  try {
    OpenStream();
  } catch (const DeviceError&) {
    std::lock_guard lock(reader_mutex_);
    reader_.Close();
    open_length_ms_ = -1;
    throw;
  }
}

void PortAudioOutput::OpenStream() {
  PortAudioLibrary::Lock pa(kLibraryWait);
  if (!pa.ok()) throw DeviceError(LibraryUnusableText(pa));
  PaDeviceIndex index = PaIndex(DeviceID(), false);
  // A chosen output that has gone: the default output plays instead.
  if (index == paNoDevice && DeviceID() >= 0) index = Pa_GetDefaultOutputDevice();
  if (index == paNoDevice) throw DeviceError(QStringLiteral("출력 장치를 찾을 수 없습니다."));
  PaStreamParameters params{};
  params.device = index;
  params.channelCount = reader_.Channels();
  params.sampleFormat = paInt16;
  params.suggestedLatency = Pa_GetDeviceInfo(index)->defaultHighOutputLatency;
  PaStream* stream = nullptr;
  const PaError e =
      Pa_OpenStream(&stream, nullptr, &params, reader_.SampleRate(), paFramesPerBufferUnspecified, paClipOff,
                    nullptr, nullptr);
  if (e != paNoError) throw DeviceError(QStringLiteral("출력 장치를 열 수 없습니다: %1").arg(PaText(e)));
  pa.StreamOpened();
  stream_ = stream;
}

void PortAudioOutput::DoStart() {
  // A stream whose stop was stuck was let go: a new one plays in its place.
  if (!stream_) OpenStream();
  const PaError e = Pa_StartStream(static_cast<PaStream*>(stream_));
  if (e != paNoError) throw DeviceError(QStringLiteral("출력 장치를 시작할 수 없습니다: %1").arg(PaText(e)));
  auto playback = std::make_shared<Playback>();
  playback->device = this;
  playback->stream = static_cast<PaStream*>(stream_);
  playback_ = playback;
  const unsigned generation = ++generation_;
  std::thread([playback, generation] {
    const bool ended = PlayLoop(*playback);
    std::lock_guard lock(playback->mutex);
    playback->over = true;
    playback->over_changed.notify_all();
    if (PortAudioOutput* device = playback->device; device && ended) {
      QMetaObject::invokeMethod(
          device, [device, generation] { if (generation == device->generation_) device->PlayedToEnd(); },
          Qt::QueuedConnection);
    }
  }).detach();
}

bool PortAudioOutput::PlayLoop(Playback& p) {
  int channels;
  int rate;
  {
    std::lock_guard link(p.mutex);
    if (!p.device) return false;
    std::lock_guard lock(p.device->reader_mutex_);
    channels = p.device->reader_.Channels();
    rate = p.device->reader_.SampleRate();
  }
  const long long chunk = std::max(256, rate / 20);  // 50 ms: Stop is noticed quickly
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunk * channels));
  bool ended = false;
  // A stream started empty runs dry at once and loses its first sound in the recovery: lead in with
  // a little silence.
  {
    std::vector<std::int16_t> lead(static_cast<std::size_t>(rate / 10 * channels), 0);
    Pa_WriteStream(p.stream, lead.data(), static_cast<unsigned long>(rate / 10));
  }
  while (!p.halt) {
    long long got;
    {
      std::lock_guard link(p.mutex);
      PortAudioOutput* device = p.device;
      if (!device) return false;
      {
        std::lock_guard lock(device->reader_mutex_);
        got = device->reader_.ReadFrames(buffer.data(), chunk);
        device->position_ms_ = device->reader_.PositionMs();
      }
      if (got > 0) {
        if (device->volume_) device->volume_->Apply(buffer.data(), static_cast<std::size_t>(got * channels));
        device->NotePlayed(buffer.data(), static_cast<std::size_t>(got), channels, rate);
      }
    }
    if (got <= 0) {
      ended = true;
      break;
    }
    Pa_WriteStream(p.stream, buffer.data(), static_cast<unsigned long>(got));
  }
  if (!ended) return false;
  // The end must be heard whole: pad with the device's latency in silence, then let the stream
  // drain (Pa_StopStream plays what is queued) before anyone learns the playback has ended.
  const PaStreamInfo* info = Pa_GetStreamInfo(p.stream);
  const double pad_seconds = 0.3 + (info ? info->outputLatency : 0.0);
  std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
  long long pad = static_cast<long long>(pad_seconds * rate);
  while (pad > 0 && !p.halt) {
    const long long n = std::min(pad, chunk);
    Pa_WriteStream(p.stream, buffer.data(), static_cast<unsigned long>(n));
    pad -= n;
  }
  if (p.halt) return false;
  Pa_StopStream(p.stream);
  return true;
}

void PortAudioOutput::StopStream() {
  std::shared_ptr<Playback> playback = std::move(playback_);
  auto* stream = static_cast<PaStream*>(stream_);
  if (!stream) return;
  if (playback) playback->halt = true;
  auto pending = std::make_shared<PendingStop>();
  const bool stopped = RunAside(
      [stream, playback, pending] {
        if (playback) {
          std::unique_lock lock(playback->mutex);
          playback->over_changed.wait(lock, [&] { return playback->over; });
        }
        if (Pa_IsStreamStopped(stream) == 0) Pa_AbortStream(stream);
        std::lock_guard lock(pending->mutex);
        pending->over = true;
        if (!pending->let_go) return;
        PortAudioLibrary::Lock pa;
        if (Pa_IsStreamStopped(stream) == 1) CloseStream(pa, stream);
      },
      kStopWait, kLetGoStuck, "the stop of an output stream");
  if (playback) {
    std::lock_guard cut(playback->mutex);
    playback->device = nullptr;
  }
  if (stopped) return;
  std::lock_guard lock(pending->mutex);
  if (!pending->over) {
    pending->let_go = true;
    stream_ = nullptr;
  }
}

void PortAudioOutput::DoHalt() { StopStream(); }

void PortAudioOutput::DoReset() {
  // Buffered sound is dropped by aborting; the stream is started again by Restart.
  if (stream_ && Pa_IsStreamStopped(static_cast<PaStream*>(stream_)) == 0) StopStream();
}

void PortAudioOutput::DoClose() {
  StopStream();
  if (stream_) CloseAside(static_cast<PaStream*>(std::exchange(stream_, nullptr)), nullptr, "the close of an output stream");
  std::lock_guard lock(reader_mutex_);
  reader_.Close();
  open_length_ms_ = -1;
  position_ms_ = 0;
}
