/*
 * Plays a WAV file as an input device. DoOpen loads the file in the capture format, DoStart fixes
 * when the line began and starts a thread running Run, and DoHalt stops and joins that thread. Run
 * delivers fixed-size blocks as the clock makes them due. LineBytes turns the time since
 * line_start_ into a frame-aligned byte count, so the position follows the clock rather than the
 * deliveries. mutex_ guards halt_ between the thread and halt, and finished is posted to the
 * object's thread at most once.
 */
#include "recorder/file_input.h"

#include "recorder/portaudio_devices.h"
#include "recorder/sound_file_load.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaObject>

#include <pthread.h>

#include <algorithm>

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

// Stays false until the first start, because no line has begun.
bool FileInput::AtEnd() const { return line_start_ && LineBytes() >= static_cast<long long>(sound_.size()); }

long long FileInput::LengthMs() const { return BytesToMs(static_cast<long long>(sound_.size()), loaded_format_); }

long long FileInput::LineBytes() const {
  if (!line_start_) return 0;
  const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - *line_start_).count();
  const AudioFormat& f = PWaveFormat();
  // For example, 1.5 s at 16000 bytes per second gives 24000 bytes. A result such as 24001 with
  // 2-byte frames is cut down to 24000.
  const long long bytes = elapsed * f.BytesPerSecond() / 1000000;
  return bytes - bytes % f.BytesPerFrame();
}

void FileInput::DoOpen() {
  // A file is there and readable or it is not: neither passes by waiting.
  if (!QFileInfo(path_).isFile()) throw DeviceError(QStringLiteral("입력 파일이 없습니다: %1").arg(path_), true);
  // The file is read and converted again only when the capture format differs from the last one
  // loaded.
  if (!(loaded_format_ == PWaveFormat())) {
    QString error;
    if (!LoadSoundFile(path_, PWaveFormat(), sound_, error)) throw DeviceError(error, true);
    loaded_format_ = PWaveFormat();
  }
}

void FileInput::SetLineStartAt(const QDateTime& moment) { line_start_at_ = moment; }

void FileInput::DoStart() {
  // line_start_ is set once for the device's whole life, so a later start resumes the running
  // line. A requested wall-clock start shifts it by its distance from now, possibly into the
  // future. LineBytes is then negative, and the clamp below keeps next_byte_ at 0.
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
  thread_ = std::thread([this] {
    pthread_setname_np(pthread_self(), "vm-line-file");
    Run();
  });
}

void FileInput::Run() {
  const long long block = static_cast<long long>(kCaptureBlockBytes);
  std::vector<std::uint8_t> buffer(kCaptureBlockBytes);
  const long long size = static_cast<long long>(sound_.size());
  // Past the end of the file, blocks are padded with silence: 128 for 8-bit unsigned samples and 0
  // otherwise.
  const std::uint8_t silence = PWaveFormat().bits == 8 ? 128 : 0;
  std::unique_lock lock(mutex_);
  while (!halt_) {
    const long long line = LineBytes();
    // After a slow wake several blocks may be due at once, and each is delivered in turn.
    while (next_byte_ + block <= line) {
      for (long long i = 0; i < block; ++i) {
        const long long at = next_byte_ + i;
        buffer[static_cast<std::size_t>(i)] = at < size ? sound_[static_cast<std::size_t>(at)] : silence;
      }
      next_byte_ += block;
      // Unlocked during Deliver so a halt can take the lock meanwhile, which is why halt_ is
      // checked again right after.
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
  // An explicit path takes precedence over the environment variable. A start value that does not
  // parse as a number is ignored.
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
