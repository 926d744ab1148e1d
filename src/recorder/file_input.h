#pragma once
// An input device that takes its sound from a WAV file, delivered in blocks paced in real time on a
// thread of its own, like a telephone line: the line starts when the device is first started and
// then goes on by the clock whether or not the device listens, so reopening continues where the
// sound has got to and the closed time is skipped. After the end of the file the line is silent.
// Chosen in place of the capture device when VESPERMALLOW_INPUT_FILE names a WAV file.
// VESPERMALLOW_INPUT_START (milliseconds since 1970, UTC) holds the line silent until that moment,
// so that several recorders replaying files hear their calls at the same time.

#include "recorder/wave_devices.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class FileInput : public WaveInput {
  Q_OBJECT

 public:
  explicit FileInput(const QString& path, QObject* parent = nullptr);
  ~FileInput() override;

  QString ProductName() const override;
  const QString& Path() const { return path_; }

  // The line begins at this wall-clock moment instead of at the first start (set before it).
  void SetLineStartAt(const QDateTime& moment);

  // True once the line has passed the end of the file.
  bool AtEnd() const;
  // Length of the file's sound in milliseconds (0 until the device has been opened once).
  long long LengthMs() const;

 signals:
  // Raised once, on the user-interface thread, when the line passes the end of the file.
  void finished();

 protected:
  void DoOpen() override;
  void DoStart() override;
  void DoHalt() override;
  void DoClose() override;

 private:
  using Clock = std::chrono::steady_clock;
  void Run();
  long long LineBytes() const;  // bytes the line has played by now

  QString path_;
  std::vector<std::uint8_t> sound_;  // the file in the capture format
  AudioFormat loaded_format_{0, 0, 0};
  std::optional<Clock::time_point> line_start_;
  std::optional<QDateTime> line_start_at_;
  long long next_byte_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool halt_ = false;
  std::atomic<bool> finished_sent_{false};
};

// The device the program captures from: a FileInput when VESPERMALLOW_INPUT_FILE is set (or
// `input_file` is not empty), otherwise the sound card through PortAudio.
class QObject;
WaveInput* MakeInputDevice(const QString& input_file, QObject* parent);
