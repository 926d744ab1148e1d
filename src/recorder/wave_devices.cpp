#include "recorder/wave_devices.h"

#include "recorder/run_aside.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using namespace std::chrono_literals;

// A stream that stops normally is over within this: the caller then goes on as before, with the
// stream closed.
constexpr auto kAbandonWait = 250ms;
// One still not stopped after this is taken to be stuck for good.
constexpr auto kAbandonStuck = 5s;

}  // namespace

void WaveInput::SetWaveFormat(const AudioFormat& format) {
  if (!opened_ && format.IsValid()) format_ = format;
}

void WaveInput::Open() {
  if (opened_) return;
  if (device_id_ < -1) throw DeviceError(QStringLiteral("사용할 수 있는 입력 장치가 없습니다."));
  DoOpen();
  opened_ = true;
  emit opened();
}

void WaveInput::Start() {
  if (!opened_) Open();
  if (started_) return;
  captured_bytes_ = 0;
  if (sink_) sink_->OnCaptureStarting();
  DoStart();
  started_ = true;
  paused_ = false;
  emit started();
}

void WaveInput::Pause() {
  if (!started_ || paused_) return;
  Halt();
  paused_ = true;
  emit paused();
}

void WaveInput::Restart() {
  if (!started_ || !paused_) return;
  if (sink_) sink_->OnCaptureStarting();
  DoStart();
  paused_ = false;
  emit restarted();
}

void WaveInput::Stop() {
  if (!started_) return;
  if (!paused_) Halt();
  started_ = false;
  paused_ = false;
  emit stopped();
}

void WaveInput::Close() {
  if (!opened_) return;
  Stop();
  if (!opened_) return;  // closed from inside the stop event
  DoClose();
  opened_ = false;
  emit closed();
}

void WaveInput::Abandon() {
  if (!opened_) return;
  // The stream may be stuck in the sound library for good: its stop is waited for only briefly.
  if (std::function<void()> close_stream = DetachStream()) {
    RunAside(std::move(close_stream), kAbandonWait, kAbandonStuck, "the stream of a lost input device");
  }
  if (started_) {
    if (!paused_ && sink_) sink_->OnCaptureHalted();
    started_ = false;
    paused_ = false;
    emit stopped();
  }
  Close();
}

std::function<void()> WaveInput::DetachStream() {
  if (started_ && !paused_) DoAbort();
  return {};
}

long long WaveInput::Position() const { return BytesToMs(captured_bytes_.load(), format_); }

void WaveInput::Halt() {
  DoHalt();
  if (sink_) sink_->OnCaptureHalted();
}

void WaveInput::Deliver(const std::uint8_t* data, std::size_t bytes) {
  captured_bytes_.fetch_add(static_cast<long long>(bytes), std::memory_order_relaxed);
  last_delivery_ms_.store(SteadyMs(), std::memory_order_relaxed);
  deliveries_.fetch_add(1, std::memory_order_release);
  if (sink_) sink_->OnCaptured(data, bytes);
}

void WaveOutput::Start() {
  if (started_) return;
  if (!opened_) {
    DoOpen();
    opened_ = true;
  } else {
    // Left open where it stopped (at the end of the file after a full playback): a start plays
    // from the beginning.
    SetPositionMs(0);
  }
  DoStart();
  started_ = true;
  paused_ = false;
  emit started();
}

void WaveOutput::Pause() {
  if (!started_ || paused_) return;
  DoHalt();
  paused_ = true;
  emit paused();
}

void WaveOutput::Restart() {
  if (!started_ || !paused_) return;
  DoStart();
  paused_ = false;
  emit restarted();
}

void WaveOutput::Stop() {
  if (!started_) return;
  if (!paused_) DoHalt();
  started_ = false;
  paused_ = false;
  emit stopped();
}

void WaveOutput::Reset() {
  if (opened_) DoReset();
}

void WaveOutput::Close() {
  if (!opened_) return;
  Stop();
  if (!opened_) return;
  DoClose();
  opened_ = false;
}

void WaveOutput::PlayedToEnd() {
  if (started_ && !paused_) Stop();
}

void WaveOutput::NotePlayed(const std::int16_t* samples, std::size_t frames, int channels, int sample_rate) {
  if (channels < 1) return;
  const std::size_t keep = std::min(frames, kPlayedFrames);
  const std::int16_t* from = samples + (frames - keep) * static_cast<std::size_t>(channels);
  std::lock_guard lock(played_mutex_);
  played_.assign(from, from + keep * static_cast<std::size_t>(channels));
  played_format_ = AudioFormat{sample_rate, 16, channels};
}

std::vector<std::int16_t> WaveOutput::TakePlayedSound(AudioFormat* format) {
  std::lock_guard lock(played_mutex_);
  if (format) *format = played_format_;
  return std::exchange(played_, {});
}
