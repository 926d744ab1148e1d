#pragma once
// Gain v / 16384 with v limited to 0..32768; 16384 leaves the sound unchanged. The value may be set
// on the user-interface thread while another thread applies it.

#include "recorder/audio_format.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class VolumeStage {
 public:
  static constexpr int kUnity = 16384;
  static constexpr int kMax = 32768;

  explicit VolumeStage(int volume = kUnity) { SetVolume(volume); }

  // One gain for all channels.
  void SetVolume(int value);
  int Volume() const { return volume_.load(std::memory_order_relaxed); }

  // Scales PCM in place, with saturation.
  void Apply(std::uint8_t* data, std::size_t bytes, const AudioFormat& format) const;
  void Apply(std::int16_t* samples, std::size_t count) const;

 private:
  std::atomic<int> volume_{kUnity};
};
