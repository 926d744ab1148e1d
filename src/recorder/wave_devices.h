#pragma once
// The input and output devices of the audio chains. Every call is made on the user-interface thread
// and raises its event there before returning (closing a running device raises "stopped" first);
// stopping and closing are allowed from inside the device's own events. Open and Start throw
// DeviceError with a message for the user. Device ids: 0.. the n-th device of its kind, -1 the
// system's default device, any other negative value no usable device.

#include "recorder/audio_format.h"
#include "recorder/ms_clock.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstddef>
#include <functional>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <vector>

class DeviceError : public std::runtime_error {
 public:
  // `for_good`: trying again cannot help (a line file that cannot be read), unlike a device that is
  // away or busy for now.
  explicit DeviceError(const QString& message, bool for_good = false)
      : std::runtime_error(message.toStdString()), message_(message), for_good_(for_good) {}
  const QString& message() const { return message_; }
  bool ForGood() const { return for_good_; }

 private:
  QString message_;
  bool for_good_;
};

// Receives the captured sound. OnCaptured runs on the device's own thread and must only copy;
// OnCaptureHalted runs on the user-interface thread once the device delivers no more (stop, pause,
// close): everything captured so far has been handed over. OnCaptureStarting runs on that thread
// just before the device starts (or goes on after a pause).
class CaptureSink {
 public:
  virtual ~CaptureSink() = default;
  virtual void OnCaptured(const std::uint8_t* data, std::size_t bytes) = 0;
  virtual void OnCaptureHalted() = 0;
  virtual void OnCaptureStarting() {}
};

class WaveInput : public QObject {
  Q_OBJECT

 public:
  explicit WaveInput(QObject* parent = nullptr) : QObject(parent) {}
  ~WaveInput() override = default;

  int DeviceID() const { return device_id_; }
  virtual void SetDeviceID(int id) { device_id_ = id; }
  // The device as stored in the settings: its number and its name (empty: by number only).
  virtual void SelectDevice(int id, const QString& name) {
    (void)name;
    SetDeviceID(id);
  }
  virtual QString ProductName() const = 0;
  // After an open: the chosen device's name when it was not found and the system's default input
  // was opened in its place; empty otherwise.
  virtual QString FallbackFrom() const { return {}; }

  // True once a started device has ended its stream by itself (an error, the device gone).
  virtual bool StreamEnded() const { return false; }
  // Blocks of sound delivered since the device was made; read on any thread.
  long long Deliveries() const { return deliveries_.load(std::memory_order_acquire); }
  // SteadyMs() when the device last delivered; read on any thread.
  std::uint32_t LastDeliveryMs() const { return last_delivery_ms_.load(std::memory_order_relaxed); }
  // A check, runnable on any thread and without this object, of whether the chosen device can be
  // opened and delivers sound now. It may take a second or two.
  virtual std::function<bool()> MakeProbe() const {
    return [] { return true; };
  }

  // The capture format; changed only while the device is closed.
  const AudioFormat& PWaveFormat() const { return format_; }
  void SetWaveFormat(const AudioFormat& format);

  void SetSink(CaptureSink* sink) { sink_ = sink; }

  bool Opened() const { return opened_; }
  bool Started() const { return started_; }
  bool Paused() const { return paused_; }

  void Open();
  void Start();
  void Pause();
  void Restart();
  void Stop();
  void Close();
  // Stops and closes a device that no longer delivers. Its stream is let go at once and stopped on a
  // thread of its own (DetachStream): a sound library stuck in it holds up neither the caller nor,
  // beyond a moment, this call.
  void Abandon();

  // Milliseconds of sound captured since the last Start.
  long long Position() const;

 signals:
  void opened();
  void started();
  void paused();
  void restarted();
  void stopped();
  void closed();

 protected:
  virtual void DoOpen() = 0;   // throws DeviceError
  virtual void DoStart() = 0;  // throws DeviceError
  virtual void DoHalt() = 0;   // stop delivering; returns when no more data will come
  virtual void DoAbort() { DoHalt(); }  // the same for a device that may hang
  virtual void DoClose() = 0;
  // For Abandon: the device lets go of its stream, which delivers nothing more once this returns,
  // and leaves DoClose nothing to close. Returns the work that stops and closes that stream; it
  // runs on another thread and must not use this object, which may be gone before it is over.
  // Empty when nothing is left to do; the default stops a running device here (DoAbort).
  virtual std::function<void()> DetachStream();
  // Called by subclasses on their capture thread.
  void Deliver(const std::uint8_t* data, std::size_t bytes);

 private:
  void Halt();

  int device_id_ = -1;
  AudioFormat format_;
  CaptureSink* sink_ = nullptr;
  bool opened_ = false;
  bool started_ = false;
  bool paused_ = false;
  std::atomic<long long> captured_bytes_{0};
  std::atomic<long long> deliveries_{0};
  std::atomic<std::uint32_t> last_delivery_ms_{0};
};

class VolumeStage;

// Plays one WAV file (the player's file) through a volume stage.
class WaveOutput : public QObject {
  Q_OBJECT

 public:
  explicit WaveOutput(QObject* parent = nullptr) : QObject(parent) {}
  ~WaveOutput() override = default;

  int DeviceID() const { return device_id_; }
  virtual void SetDeviceID(int id) { device_id_ = id; }
  virtual QString ProductName() const = 0;

  // The volume stage in front of the device; it must outlive the device.
  void SetVolumeStage(VolumeStage* volume) { volume_ = volume; }

  virtual void SetFileName(const QString& path) = 0;
  virtual QString FileName() const = 0;
  virtual long long LengthMs() const = 0;
  virtual void SetPositionMs(long long ms) = 0;
  virtual long long Position() const = 0;  // milliseconds into the file

  bool Opened() const { return opened_; }
  bool Started() const { return started_; }
  bool Paused() const { return paused_; }

  void Start();    // opens when needed; throws DeviceError
  void Pause();
  void Restart();  // throws DeviceError
  void Stop();
  void Reset();    // drops what is buffered but not yet heard
  void Close();

  // The sound last sent to the device, after the volume stage, for the spectrum display: at most
  // the last kPlayedFrames frames of 16-bit samples in `format`; empty when nothing was played
  // since the last call.
  static constexpr std::size_t kPlayedFrames = 1024;
  std::vector<std::int16_t> TakePlayedSound(AudioFormat* format);

 signals:
  void started();
  void paused();
  void restarted();
  void stopped();

 protected:
  virtual void DoOpen() = 0;
  virtual void DoStart() = 0;
  virtual void DoHalt() = 0;
  virtual void DoReset() = 0;
  virtual void DoClose() = 0;
  // Subclasses call this on the user-interface thread when the file has been played to its end.
  void PlayedToEnd();
  // Subclasses call this from their player thread with each block handed to the device.
  void NotePlayed(const std::int16_t* samples, std::size_t frames, int channels, int sample_rate);

  VolumeStage* volume_ = nullptr;

 private:
  int device_id_ = -1;
  bool opened_ = false;
  std::mutex played_mutex_;
  std::vector<std::int16_t> played_;
  AudioFormat played_format_;
  bool started_ = false;
  bool paused_ = false;
};
