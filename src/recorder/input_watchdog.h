#pragma once
// Notices an input device that has stopped delivering sound (unplugged, its sound server gone,
// taken by another program) and paces the attempts to open it again. Pure logic on a millisecond
// clock; the recorder calls it from a timer on its own thread, never from the capture callback.

#include <algorithm>
#include <cstdint>

class InputWatchdog {
 public:
  // Blocks come every 93 to 186 ms; a sound server moving a stream to another source stops it for
  // a second or so. With a check every kCheckMs, a device silent for kSilenceLimitMs is noticed
  // within two seconds of its last block.
  static constexpr std::uint32_t kSilenceLimitMs = 1750;
  static constexpr int kCheckMs = 250;

  // The device (re)started: its silence counts from `now`.
  void Arm(std::uint32_t now, long long deliveries) {
    last_seen_at_ = now;
    deliveries_ = deliveries;
  }
  // `deliveries` is the device's running count of delivered blocks. True once nothing new has
  // come for kSilenceLimitMs.
  bool Silent(std::uint32_t now, long long deliveries) {
    if (deliveries != deliveries_) {
      Arm(now, deliveries);
      return false;
    }
    return now - last_seen_at_ >= kSilenceLimitMs;
  }
  // When the last block was seen, on the clock given above.
  std::uint32_t LastSeenAt() const { return last_seen_at_; }

  // The pause before attempt `n` (from 0) to open a lost device: 1 s, doubling, at most 10 s, so
  // that calls after the device is back are missed for a few seconds at most.
  static int RetryDelayMs(int n) { return n >= 4 ? 10000 : std::min(10000, 1000 << std::max(0, n)); }

 private:
  std::uint32_t last_seen_at_ = 0;
  long long deliveries_ = 0;
};
