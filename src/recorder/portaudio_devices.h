#pragma once
// Wave devices over PortAudio. Device numbers count only the devices of their kind (input devices
// have input channels), in PortAudio's order; -1 is PortAudio's default device of that kind.
// Making a device costs nothing; what asks PortAudio (names, opening) waits for the library's
// first start (recorder/portaudio_library.h).

#include "recorder/wave_devices.h"
#include "recorder/wave_file.h"
#include "recorder/volume_stage.h"

#include <QStringList>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

namespace audio_devices {
QStringList InputNames();
QStringList OutputNames();
}  // namespace audio_devices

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
  void DoClose() override;
  std::function<void()> DetachStream() override;

 private:
  struct StreamLink;
  static int Callback(const void* input, void* output, unsigned long frames, const struct PaStreamCallbackTimeInfo* time_info,
                      unsigned long flags, void* self);
  static void Finished(void* self);
  void* stream_ = nullptr;
  // What the stream's callbacks reach this device through; cut when the stream is let go.
  std::shared_ptr<StreamLink> link_;
  std::uint32_t started_at_ms_ = 0;  // SteadyMs() at the last start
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
  struct Playback;
  // Feeds the stream from the player's thread; true when the file was played to its end.
  static bool PlayLoop(Playback& playback);
  void OpenStream();
  // Ends the playback and stops the stream, on a thread of its own and for a bounded time: a stream
  // stuck in the sound library is let go (closed once its stop returns, if ever).
  void StopStream();

  QString file_name_;
  WaveReader reader_;
  mutable std::mutex reader_mutex_;
  void* stream_ = nullptr;
  // What the player's thread reaches this device through; cut when the playback ends.
  std::shared_ptr<Playback> playback_;
  std::atomic<long long> position_ms_{0};
  // The open file's length, read as it opened: the playing thread holds reader_mutex_ while it
  // reads, which a file on a share that stalls keeps it doing. -1 while none is open.
  std::atomic<long long> open_length_ms_{-1};
  unsigned generation_ = 0;  // playbacks started; a late end report of an earlier one is ignored
};
