#include "recorder/file_input.h"

#include "recorder/portaudio_devices.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

// The whole file as interleaved doubles in `format`'s rate and channels, then as PCM bytes.
bool LoadAs(const QString& path, const AudioFormat& format, std::vector<std::uint8_t>& out, QString& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!file) {
    error = QStringLiteral("입력 파일을 열 수 없습니다: %1").arg(path);
    return false;
  }
  std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
  const sf_count_t frames = sf_readf_float(file, samples.data(), info.frames);
  sf_close(file);
  // To the capture channel count: mix down, or copy the one channel.
  std::vector<float> mixed(static_cast<std::size_t>(frames * format.channels));
  for (sf_count_t f = 0; f < frames; ++f) {
    double sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += samples[static_cast<std::size_t>(f * info.channels + c)];
    for (int c = 0; c < format.channels; ++c) {
      mixed[static_cast<std::size_t>(f * format.channels + c)] =
          format.channels == info.channels ? samples[static_cast<std::size_t>(f * info.channels + c)]
                                           : static_cast<float>(sum / info.channels);
    }
  }
  if (info.samplerate != format.sample_rate && frames > 0) {
    const double ratio = static_cast<double>(format.sample_rate) / info.samplerate;
    std::vector<float> resampled(static_cast<std::size_t>((frames * ratio + 16) * format.channels));
    SRC_DATA d{};
    d.data_in = mixed.data();
    d.input_frames = static_cast<long>(frames);
    d.data_out = resampled.data();
    d.output_frames = static_cast<long>(resampled.size() / static_cast<std::size_t>(format.channels));
    d.src_ratio = ratio;
    if (src_simple(&d, SRC_SINC_MEDIUM_QUALITY, format.channels) != 0) {
      error = QStringLiteral("입력 파일의 샘플링 변환에 실패했습니다: %1").arg(path);
      return false;
    }
    resampled.resize(static_cast<std::size_t>(d.output_frames_gen * format.channels));
    mixed.swap(resampled);
  }
  out.clear();
  out.reserve(mixed.size() * static_cast<std::size_t>(format.bits / 8));
  for (float v : mixed) {
    const double x = std::clamp(static_cast<double>(v), -1.0, 1.0);
    if (format.bits == 8) {
      out.push_back(static_cast<std::uint8_t>(std::clamp(std::lround(x * 128.0) + 128, 0L, 255L)));
    } else {
      const auto s = static_cast<std::int16_t>(std::clamp(std::lround(x * 32768.0), -32768L, 32767L));
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) & 0xff));
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(s) >> 8));
    }
  }
  return true;
}

}  // namespace

FileInput::FileInput(const QString& path, QObject* parent) : WaveInput(parent), path_(path) { SetDeviceID(0); }

FileInput::~FileInput() {
  {
    std::lock_guard lock(mutex_);
    halt_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

QString FileInput::ProductName() const { return QStringLiteral("WAV 파일: %1").arg(QFileInfo(path_).fileName()); }

bool FileInput::AtEnd() const { return line_start_ && LineBytes() >= static_cast<long long>(sound_.size()); }

long long FileInput::LengthMs() const { return BytesToMs(static_cast<long long>(sound_.size()), loaded_format_); }

long long FileInput::LineBytes() const {
  if (!line_start_) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *line_start_).count();
  const AudioFormat& f = PWaveFormat();
  const long long bytes = elapsed * f.BytesPerSecond() / 1000000;
  return bytes - bytes % f.BytesPerFrame();
}

void FileInput::DoOpen() {
  if (!QFileInfo::exists(path_)) throw DeviceError(QStringLiteral("입력 파일이 없습니다: %1").arg(path_));
  if (!(loaded_format_ == PWaveFormat())) {
    QString error;
    if (!LoadAs(path_, PWaveFormat(), sound_, error)) throw DeviceError(error);
    loaded_format_ = PWaveFormat();
  }
}

void FileInput::SetLineStartAt(const QDateTime& moment) { line_start_at_ = moment; }

void FileInput::DoStart() {
  if (!line_start_) {
    line_start_ = Clock::now();
    if (line_start_at_)
      *line_start_ += std::chrono::milliseconds(QDateTime::currentDateTimeUtc().msecsTo(*line_start_at_));
  }
  next_byte_ = std::max(0LL, LineBytes());  // a line goes on while nobody listens
  {
    std::lock_guard lock(mutex_);
    halt_ = false;
  }
  thread_ = std::thread([this] { Run(); });
}

void FileInput::Run() {
  const long long block = static_cast<long long>(kCaptureBlockBytes);
  std::vector<std::uint8_t> buffer(kCaptureBlockBytes);
  const long long size = static_cast<long long>(sound_.size());
  const std::uint8_t silence = PWaveFormat().bits == 8 ? 128 : 0;
  std::unique_lock lock(mutex_);
  while (!halt_) {
    const long long line = LineBytes();
    while (next_byte_ + block <= line) {
      for (long long i = 0; i < block; ++i) {
        const long long at = next_byte_ + i;
        buffer[static_cast<std::size_t>(i)] = at < size ? sound_[static_cast<std::size_t>(at)] : silence;
      }
      next_byte_ += block;
      lock.unlock();
      Deliver(buffer.data(), buffer.size());
      lock.lock();
      if (halt_) return;
    }
    if (line >= size && !finished_sent_.exchange(true)) {
      QMetaObject::invokeMethod(this, [this] { emit finished(); }, Qt::QueuedConnection);
    }
    // Until the next block is due (rounded up, or we wake just before it and wait again); a
    // halt wakes us sooner.
    const long long ms_to_next = BytesToMs(next_byte_ + block - line, PWaveFormat()) + 1;
    wake_.wait_for(lock, std::chrono::milliseconds(ms_to_next));
  }
}

void FileInput::DoHalt() {
  {
    std::lock_guard lock(mutex_);
    halt_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void FileInput::DoClose() {}

WaveInput* MakeInputDevice(const QString& input_file, QObject* parent) {
  QString file = input_file;
  if (file.isEmpty()) file = qEnvironmentVariable("VESPERMALLOW_INPUT_FILE");
  if (!file.isEmpty()) {
    auto* input = new FileInput(file, parent);
    bool ok = false;
    const qint64 start = qEnvironmentVariable("VESPERMALLOW_INPUT_START").toLongLong(&ok);
    if (ok) input->SetLineStartAt(QDateTime::fromMSecsSinceEpoch(start, Qt::UTC));
    return input;
  }
  return new PortAudioInput(parent);
}
