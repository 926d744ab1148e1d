#pragma once
// Wave devices over PortAudio. Device numbers count only the devices of their kind (input devices
// have input channels), in PortAudio's order; -1 is PortAudio's default device of that kind.

#include "recorder/wave_devices.h"
#include "recorder/wave_file.h"
#include "recorder/volume_stage.h"

#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace audio_devices {
QStringList InputNames();
QStringList OutputNames();
}  // namespace audio_devices

// Keeps the PortAudio library initialised while alive (PortAudio counts nested initialisations).
class PortAudioLibrary {
 public:
  PortAudioLibrary();
  ~PortAudioLibrary();
  PortAudioLibrary(const PortAudioLibrary&) = delete;
  PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

class PortAudioInput : public WaveInput {
  Q_OBJECT

 public:
  explicit PortAudioInput(QObject* parent = nullptr);
  ~PortAudioInput() override;
  QString ProductName() const override;
  // An id past the last input device means no usable device (-2).
  void SetDeviceID(int id) override;

 protected:
  void DoOpen() override;
  void DoStart() override;
  void DoHalt() override;
  void DoClose() override;

 private:
  static int Callback(const void* input, void* output, unsigned long frames, const struct PaStreamCallbackTimeInfo* time_info,
                      unsigned long flags, void* self);
  PortAudioLibrary library_;
  void* stream_ = nullptr;
};

class PortAudioOutput : public WaveOutput {
  Q_OBJECT

 public:
  explicit PortAudioOutput(QObject* parent = nullptr);
  ~PortAudioOutput() override;
  QString ProductName() const override;

  void SetFileName(const QString& path) override;
  QString FileName() const override { return file_name_; }
  long long LengthMs() const override;
  void SetPositionMs(long long ms) override;
  long long Position() const override;

 protected:
  void DoOpen() override;
  void DoStart() override;
  void DoHalt() override;
  void DoReset() override;
  void DoClose() override;

 private:
  bool PlayLoop();  // true when the file was played to its end
  void JoinPlayer();

  PortAudioLibrary library_;
  QString file_name_;
  WaveReader reader_;
  mutable std::mutex reader_mutex_;
  void* stream_ = nullptr;
  std::thread player_;
  std::atomic<bool> halt_{false};
  std::atomic<long long> position_ms_{0};
  unsigned generation_ = 0;  // playbacks started; a late end report of an earlier one is ignored
};
