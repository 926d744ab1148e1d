#include "recorder/portaudio_devices.h"

#include <portaudio.h>

#include <QMetaObject>

#include <vector>

namespace {

// PortAudio index of the n-th device of a kind, -1 for the default, or paNoDevice.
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

QStringList Names(bool input) {
  PortAudioLibrary library;
  QStringList names;
  if (!library.ok()) return names;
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
  PortAudioLibrary library;
  if (!library.ok()) return {};
  const PaDeviceIndex i = PaIndex(id, input);
  const PaDeviceInfo* info = i == paNoDevice ? nullptr : Pa_GetDeviceInfo(i);
  return info ? QString::fromLocal8Bit(info->name) : QString();
}

QString PaText(PaError e) { return QString::fromLocal8Bit(Pa_GetErrorText(e)); }

}  // namespace

namespace audio_devices {
QStringList InputNames() { return Names(true); }
QStringList OutputNames() { return Names(false); }
}  // namespace audio_devices

PortAudioLibrary::PortAudioLibrary() { ok_ = Pa_Initialize() == paNoError; }
PortAudioLibrary::~PortAudioLibrary() {
  if (ok_) Pa_Terminate();
}

// ---- input

PortAudioInput::PortAudioInput(QObject* parent) : WaveInput(parent) {}

PortAudioInput::~PortAudioInput() {
  if (stream_) {
    Pa_AbortStream(static_cast<PaStream*>(stream_));
    Pa_CloseStream(static_cast<PaStream*>(stream_));
  }
}

QString PortAudioInput::ProductName() const { return DeviceName(DeviceID(), true); }

void PortAudioInput::SetDeviceID(int id) {
  if (id >= 0 && id >= audio_devices::InputNames().size()) id = -2;
  WaveInput::SetDeviceID(id);
}

void PortAudioInput::DoOpen() {
  if (!library_.ok()) throw DeviceError(QStringLiteral("소리 장치를 초기화할 수 없습니다."));
  const PaDeviceIndex index = PaIndex(DeviceID(), true);
  if (index == paNoDevice) throw DeviceError(QStringLiteral("입력 장치를 찾을 수 없습니다."));
  const AudioFormat& f = PWaveFormat();
  PaStreamParameters params{};
  params.device = index;
  params.channelCount = f.channels;
  params.sampleFormat = f.bits == 8 ? paUInt8 : paInt16;
  params.suggestedLatency = Pa_GetDeviceInfo(index)->defaultLowInputLatency;
  PaStream* stream = nullptr;
  const unsigned long frames = kCaptureBlockBytes / static_cast<unsigned long>(f.BytesPerFrame());
  const PaError e = Pa_OpenStream(&stream, &params, nullptr, f.sample_rate, frames, paClipOff,
                                  &PortAudioInput::Callback, this);
  if (e != paNoError) {
    throw DeviceError(QStringLiteral("입력 장치를 열 수 없습니다: %1").arg(PaText(e)));
  }
  stream_ = stream;
}

void PortAudioInput::DoStart() {
  const PaError e = Pa_StartStream(static_cast<PaStream*>(stream_));
  if (e != paNoError) throw DeviceError(QStringLiteral("입력 장치를 시작할 수 없습니다: %1").arg(PaText(e)));
}

void PortAudioInput::DoHalt() {
  // Pa_StopStream returns after the last callback has run.
  if (stream_) Pa_StopStream(static_cast<PaStream*>(stream_));
}

void PortAudioInput::DoClose() {
  if (stream_) Pa_CloseStream(static_cast<PaStream*>(stream_));
  stream_ = nullptr;
}

int PortAudioInput::Callback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*, unsigned long,
                             void* self) {
  auto* device = static_cast<PortAudioInput*>(self);
  if (input) {
    device->Deliver(static_cast<const std::uint8_t*>(input),
                    frames * static_cast<unsigned long>(device->PWaveFormat().BytesPerFrame()));
  }
  return paContinue;
}

// ---- output

PortAudioOutput::PortAudioOutput(QObject* parent) : WaveOutput(parent) {}

PortAudioOutput::~PortAudioOutput() {
  JoinPlayer();
  if (stream_) Pa_CloseStream(static_cast<PaStream*>(stream_));
}

QString PortAudioOutput::ProductName() const { return DeviceName(DeviceID(), false); }

void PortAudioOutput::SetFileName(const QString& path) {
  if (path == file_name_) return;
  Close();
  std::lock_guard lock(reader_mutex_);
  reader_.Close();
  file_name_ = path;
  position_ms_ = 0;
}

long long PortAudioOutput::LengthMs() const {
  std::lock_guard lock(reader_mutex_);
  if (reader_.IsOpen()) return reader_.LengthMs();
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
  if (!library_.ok()) throw DeviceError(QStringLiteral("소리 장치를 초기화할 수 없습니다."));
  const PaDeviceIndex index = PaIndex(DeviceID(), false);
  if (index == paNoDevice) throw DeviceError(QStringLiteral("출력 장치를 찾을 수 없습니다."));
  std::lock_guard lock(reader_mutex_);
  QString error;
  if (!reader_.Open(file_name_, &error)) throw DeviceError(error);
  position_ms_ = 0;
  PaStreamParameters params{};
  params.device = index;
  params.channelCount = reader_.Channels();
  params.sampleFormat = paInt16;
  params.suggestedLatency = Pa_GetDeviceInfo(index)->defaultHighOutputLatency;
  PaStream* stream = nullptr;
  const PaError e =
      Pa_OpenStream(&stream, nullptr, &params, reader_.SampleRate(), paFramesPerBufferUnspecified, paClipOff,
                    nullptr, nullptr);
  if (e != paNoError) {
    reader_.Close();
    throw DeviceError(QStringLiteral("출력 장치를 열 수 없습니다: %1").arg(PaText(e)));
  }
  stream_ = stream;
}

void PortAudioOutput::DoStart() {
  const PaError e = Pa_StartStream(static_cast<PaStream*>(stream_));
  if (e != paNoError) throw DeviceError(QStringLiteral("출력 장치를 시작할 수 없습니다: %1").arg(PaText(e)));
  halt_ = false;
  const unsigned generation = ++generation_;
  player_ = std::thread([this, generation] {
    if (PlayLoop()) {
      QMetaObject::invokeMethod(
          this, [this, generation] { if (generation == generation_) PlayedToEnd(); }, Qt::QueuedConnection);
    }
  });
}

bool PortAudioOutput::PlayLoop() {
  auto* stream = static_cast<PaStream*>(stream_);
  const int channels = reader_.Channels();
  const long long chunk = std::max(256, reader_.SampleRate() / 20);  // 50 ms: Stop is noticed quickly
  std::vector<std::int16_t> buffer(static_cast<std::size_t>(chunk * channels));
  bool ended = false;
  // A stream started empty runs dry at once and loses its first sound in the recovery: lead in with
  // a little silence.
  {
    std::vector<std::int16_t> lead(static_cast<std::size_t>(reader_.SampleRate() / 10 * channels), 0);
    Pa_WriteStream(stream, lead.data(), static_cast<unsigned long>(reader_.SampleRate() / 10));
  }
  while (!halt_) {
    long long got;
    {
      std::lock_guard lock(reader_mutex_);
      got = reader_.ReadFrames(buffer.data(), chunk);
      position_ms_ = reader_.PositionMs();
    }
    if (got <= 0) {
      ended = true;
      break;
    }
    if (volume_) volume_->Apply(buffer.data(), static_cast<std::size_t>(got * channels));
    NotePlayed(buffer.data(), static_cast<std::size_t>(got), channels, reader_.SampleRate());
    Pa_WriteStream(stream, buffer.data(), static_cast<unsigned long>(got));
  }
  if (!ended) return false;
  // The end must be heard whole: pad with the device's latency in silence, then let the stream
  // drain (Pa_StopStream plays what is queued) before anyone learns the playback has ended.
  const PaStreamInfo* info = Pa_GetStreamInfo(stream);
  const double pad_seconds = 0.3 + (info ? info->outputLatency : 0.0);
  std::fill(buffer.begin(), buffer.end(), std::int16_t{0});
  long long pad = static_cast<long long>(pad_seconds * reader_.SampleRate());
  while (pad > 0 && !halt_) {
    const long long n = std::min(pad, chunk);
    Pa_WriteStream(stream, buffer.data(), static_cast<unsigned long>(n));
    pad -= n;
  }
  if (halt_) return false;
  Pa_StopStream(stream);
  return true;
}

void PortAudioOutput::JoinPlayer() {
  halt_ = true;
  if (player_.joinable()) player_.join();
}

void PortAudioOutput::DoHalt() {
  JoinPlayer();
  if (stream_ && Pa_IsStreamStopped(static_cast<PaStream*>(stream_)) == 0) {
    Pa_AbortStream(static_cast<PaStream*>(stream_));
  }
}

void PortAudioOutput::DoReset() {
  // Buffered sound is dropped by aborting; the stream is started again by Restart.
  if (stream_ && Pa_IsStreamStopped(static_cast<PaStream*>(stream_)) == 0) {
    JoinPlayer();
    Pa_AbortStream(static_cast<PaStream*>(stream_));
  }
}

void PortAudioOutput::DoClose() {
  JoinPlayer();
  if (stream_) Pa_CloseStream(static_cast<PaStream*>(stream_));
  stream_ = nullptr;
  std::lock_guard lock(reader_mutex_);
  reader_.Close();
  position_ms_ = 0;
}
