#pragma once
// Devices without hardware for the Recorder's logic: the test pushes the captured bytes itself (from
// any thread) and starts or ends the "playback" by hand.

#include "recorder/wave_devices.h"
#include "recorder/wave_file.h"

#include <QString>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class ManualInput : public WaveInput {
 public:
  ManualInput() { SetDeviceID(0); }
  QString ProductName() const override { return QStringLiteral("manual input"); }
  void Push(const std::uint8_t* data, std::size_t bytes) { Deliver(data, bytes); }
  void Push(const std::vector<std::uint8_t>& bytes) { Push(bytes.data(), bytes.size()); }
  int opens = 0;
  bool fail_open = false;
  bool fail_open_for_good = false;  // as a line file that cannot be read
  bool fail_start = false;
  std::atomic<bool> ended{false};         // the device ended its stream by itself
  std::function<bool()> probe = [] { return true; };  // runs on the recorder's probe thread
  mutable std::atomic<int> stream_checks{0};  // how often the recorder looked whether the device still runs
  bool StreamEnded() const override {
    ++stream_checks;
    return ended.load();
  }
  std::function<bool()> MakeProbe() const override { return probe; }
  // Set: the system's default input stood in for this chosen device at the last open.
  QString fallback;
  QString FallbackFrom() const override { return fallback; }
  // Set: the sound library is stuck in the running stream, whose stop returns only when this does.
  std::function<void()> stuck_stop;

 protected:
  void DoAbort() override {
    if (stuck_stop) stuck_stop();
  }
  std::function<void()> DetachStream() override {
    if (stuck_stop && Started() && !Paused()) return stuck_stop;
    return WaveInput::DetachStream();
  }
  void DoOpen() override {
    if (fail_open) throw DeviceError(QStringLiteral("열기 실패"));
    if (fail_open_for_good) throw DeviceError(QStringLiteral("읽을 수 없는 입력"), true);
    ++opens;
  }
  void DoStart() override {
    if (fail_start) throw DeviceError(QStringLiteral("시작 실패"));
    ended = false;
  }
  void DoHalt() override {}
  void DoClose() override {}
};

class ManualOutput : public WaveOutput {
 public:
  ManualOutput() { SetDeviceID(0); }
  QString ProductName() const override { return QStringLiteral("manual output"); }
  void SetFileName(const QString& path) override { file_ = path; }
  QString FileName() const override { return file_; }
  long long LengthMs() const override {
    WaveReader r;
    return r.Open(file_) ? r.LengthMs() : 0;
  }
  void SetPositionMs(long long ms) override { position_ = ms; }
  long long Position() const override { return position_; }
  void EndOfFile() { PlayedToEnd(); }
  // As the device's player thread does with each block it hands to the device.
  void Played(const std::vector<std::int16_t>& samples, int channels, int sample_rate) {
    NotePlayed(samples.data(), samples.size() / static_cast<std::size_t>(channels), channels, sample_rate);
  }
  int resets = 0;

 protected:
  void DoOpen() override {}
  void DoStart() override {}
  void DoHalt() override {}
  void DoReset() override { ++resets; }
  void DoClose() override {}

 private:
  QString file_;
  long long position_ = 0;
};

// Writes a plain WAV of `ms` of silence at the capture format to `path`.
inline QString WriteSilentWav(const QString& path, int ms) {
  WaveWriter w;
  EXPECT_TRUE(w.Create(path, AudioFormat{}, RecordEncoding::kPlain, nullptr));
  std::vector<std::uint8_t> silence(static_cast<std::size_t>(11025 * ms / 1000), 128);
  w.Write(silence.data(), silence.size());
  w.Close();
  return path;
}
