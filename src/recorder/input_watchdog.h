#pragma once
// Notices an input device that has stopped delivering sound (unplugged, its sound server gone,
// taken by another program) and paces the attempts to open it again. Pure logic on a millisecond
// clock; the recorder calls it from a timer on its own thread, never from the capture callback.

#include <algorithm>
#include <cstdint>

class InputWatchdog {
 public:
  // Blocks come every 93 to 186 ms. With a check every kCheckMs, a device silent for
  // kSilenceLimitMs is noticed within two seconds of its last block.
  static constexpr std::uint32_t kSilenceLimitMs = 1750;
  static constexpr int kCheckMs = 250;
  // A sound server moving a stream to another source (the adapter plugged back in and made the
  // default again) stops it for about two seconds and then delivers what it held back. A stream
  // that has not ended is therefore kept open this long after its last block before it is given
  // up and opened again, which would lose what it held.
  static constexpr std::uint32_t kGiveUpMs = 4500;

  // The device (re)started: its silence counts from `now`.
  void Arm(std::uint32_t now, long long deliveries) {
    last_seen_at_ = now;
    deliveries_ = deliveries;
  }
  // New deliveries, the last of them at `at` (on the clock below), count from then.
  void Seen(std::uint32_t at, long long deliveries) {
    if (deliveries != deliveries_) Arm(at, deliveries);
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
  // Silent for kGiveUpMs (call after Silent, which takes in new blocks).
  bool GivenUp(std::uint32_t now) const { return now - last_seen_at_ >= kGiveUpMs; }
  // When the last block was seen, on the clock given above.
  std::uint32_t LastSeenAt() const { return last_seen_at_; }

  // The pause before attempt `n` (from 0) to open a lost device. The first comes at once: a stall
  // while the sound server moves the stream is over by then. Then every second for the first
  // quarter of a minute (an adapter plugged back in is heard within a second or two), growing to
  // every 10 s for a device that stays away, since each attempt restarts the sound library.
  static int RetryDelayMs(int n) {
    if (n <= 0) return 250;
    if (n <= 15) return 1000;
    if (n <= 30) return 2000;
    if (n <= 42) return 5000;
    return 10000;
  }

 private:
  std::uint32_t last_seen_at_ = 0;
  long long deliveries_ = 0;
};
