#pragma once
// Band maxima of one captured block, on the 0..32768 amplitude scale: the block is cut into frames of
// 1024 samples (the last padded with silence), each frame brought to the signed 16-bit scale (both
// channels averaged), windowed with a Hamming window and transformed; Peaks()[i] is the largest
// |X[i]| / 512 (truncated) of band i over the block's frames. Plans and buffers are made once, by
// the first block: FFTW's first plan (its planner's start) is not paid while the window is built.

#include "recorder/audio_format.h"

#include <array>
#include <cstddef>
#include <cstdint>

class PeakDetector {
 public:
  static constexpr int kFftLength = 1024;
  static constexpr int kNumPeaks = kFftLength / 2;

  PeakDetector();
  ~PeakDetector();
  PeakDetector(const PeakDetector&) = delete;
  PeakDetector& operator=(const PeakDetector&) = delete;

  // Analyses one block in `format`; a trailing partial frame (of samples) is ignored.
  void Process(const std::uint8_t* data, std::size_t bytes, const AudioFormat& format);

  const std::array<int, kNumPeaks>& Peaks() const { return peaks_; }
  int NumPeaks() const { return kNumPeaks; }

  // The block's level: the integer mean of the band maxima.
  int Level() const;

 private:
  void MakePlan();
  void TransformFrame();

  std::array<int, kNumPeaks> peaks_{};
  std::array<double, kFftLength> window_{};
  double* in_ = nullptr;   // fftw_malloc'ed, kFftLength
  void* out_ = nullptr;    // fftw_complex[kFftLength / 2 + 1]
  void* plan_ = nullptr;   // fftw_plan
};

// Sample conversion shared by the chain: the sample at `frame` of `data`, on the signed 16-bit scale,
// channels averaged.
double MonoSample16(const std::uint8_t* data, std::size_t frame, const AudioFormat& format);
