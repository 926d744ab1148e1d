#pragma once
// PCM format of the capture chain. Every component down the chain takes over the input's format.

#include <cstddef>

struct AudioFormat {
  int sample_rate = 11025;
  int bits = 8;  // 8 (unsigned) or 16 (signed little-endian)
  int channels = 1;

  int BytesPerFrame() const { return bits / 8 * channels; }
  int BytesPerSecond() const { return sample_rate * BytesPerFrame(); }
  bool IsValid() const {
    return sample_rate > 0 && (bits == 8 || bits == 16) && (channels == 1 || channels == 2);
  }
  friend bool operator==(const AudioFormat&, const AudioFormat&) = default;
};

// One captured buffer of the input device.
inline constexpr std::size_t kCaptureBlockBytes = 2048;

// Milliseconds of sound in `bytes` of the format.
inline long long BytesToMs(long long bytes, const AudioFormat& f) {
  return f.BytesPerSecond() > 0 ? bytes * 1000 / f.BytesPerSecond() : 0;
}
