/*
 * Scales PCM samples in place by Volume() / kUnity, clamping each result to the sample's range.
 * The volume is read once per call, so a SetVolume from another thread takes effect from the next
 * buffer on.
 */
#include "recorder/volume_stage.h"

#include <algorithm>

void VolumeStage::SetVolume(int value) {
  // Out-of-range values are clamped, not rejected: 40000 becomes 32768 (double gain) and -5
  // becomes 0 (silence).
  volume_.store(std::clamp(value, 0, kMax), std::memory_order_relaxed);
}

void VolumeStage::Apply(std::uint8_t* data, std::size_t bytes, const AudioFormat& format) const {
  const int v = Volume();
  if (v == kUnity) return;
  if (format.bits == 8) {
    for (std::size_t i = 0; i < bytes; ++i) {
      // 8-bit PCM is unsigned with silence at 128, so the sample is centred before scaling and
      // shifted back after. Example at v 8192: 228 → 100 × 8192 / 16384 = 50 → 178.
      const int s = (static_cast<int>(data[i]) - 128) * v / kUnity;
      data[i] = static_cast<std::uint8_t>(std::clamp(s, -128, 127) + 128);
    }
  } else {
    // Little-endian 16-bit samples; a trailing odd byte is left as it is.
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
      const int s = static_cast<std::int16_t>(static_cast<std::uint16_t>(data[i] | (data[i + 1] << 8)));
      const int scaled = std::clamp(s * v / kUnity, -32768, 32767);
      const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(scaled));
      data[i] = static_cast<std::uint8_t>(u & 0xff);
      data[i + 1] = static_cast<std::uint8_t>(u >> 8);
    }
  }
}

void VolumeStage::Apply(std::int16_t* samples, std::size_t count) const {
  const int v = Volume();
  if (v == kUnity) return;
  for (std::size_t i = 0; i < count; ++i) {
    samples[i] = static_cast<std::int16_t>(std::clamp(samples[i] * v / kUnity, -32768, 32767));
  }
}
