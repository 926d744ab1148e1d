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

// Keeps the PortAudio library initialised while alive. The library is shared by the whole process
// and used under one lock, so the devices can be looked for again from any thread.
class PortAudioLibrary {
 public:
  PortAudioLibrary();
  ~PortAudioLibrary();
  PortAudioLibrary(const PortAudioLibrary&) = delete;
  PortAudioLibrary& operator=(const PortAudioLibrary&) = delete;
  bool ok() const { return ok_; }

  // PortAudio lists the devices once, when it is initialised: a device plugged in (or a sound
  // server started) later is seen only after the library is started again. That is done here when
  // no stream of this process is open (starting again would close them); false otherwise.
  static bool Rescan();

 private:
  bool ok_ = false;
};

// The device is chosen by number and name: the device of that name wherever it is in today's
// list, else the device of that number when no name was given, else (a device that has gone) the
// system's default input. Device numbers shift when a device is unplugged; names do not.
class PortAudioInput : public WaveInput {
  Q_OBJECT

 public:
  explicit PortAudioInput(QObject* parent = nullptr);
  ~PortAudioInput() override;
  // The chosen device's name, or the live name of the device in use when no name was chosen.
  QString ProductName() const override;
  // Chooses device `id` of today's list; its name is taken along.
  void SetDeviceID(int id) override;
  void SelectDevice(int id, const QString& name) override;
  QString FallbackFrom() const override { return fallback_from_; }
  bool StreamEnded() const override { return ended_.load(); }
  std::function<bool()> MakeProbe() const override;

 protected:
  void DoOpen() override;
  void DoStart() override;
  void DoHalt() override;
  void DoAbort() override;
  void DoClose() override;

 private:
  static int Callback(const void* input, void* output, unsigned long frames, const struct PaStreamCallbackTimeInfo* time_info,
                      unsigned long flags, void* self);
  static void Finished(void* self);
  PortAudioLibrary library_;
  void* stream_ = nullptr;
  QString name_;           // the chosen device's name; empty: by number only
  QString fallback_from_;  // the chosen device, when the default device stands in for it
  std::atomic<bool> ended_{false};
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
