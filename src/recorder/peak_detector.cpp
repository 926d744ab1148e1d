/*
 * Finds the per-band spectral maxima of captured audio blocks. Process converts each frame with
 * MonoSample16, applies the window built in the constructor, and transforms it with
 * TransformFrame. The FFTW plan and buffers are made on the first Process call, and they are made
 * and destroyed under one process-wide mutex.
 */
#include "recorder/peak_detector.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace {
// FFTW's planner is not thread-safe; detectors may be made on different threads.
std::mutex& PlannerMutex() {
  static std::mutex m;
  return m;
}
}  // namespace

double MonoSample16(const std::uint8_t* data, std::size_t frame, const AudioFormat& format) {
  const std::size_t at = frame * static_cast<std::size_t>(format.BytesPerFrame());
  double sum = 0;
  for (int c = 0; c < format.channels; ++c) {
    if (format.bits == 8) {
      // 8-bit samples are unsigned and centred on 128, so byte 255 gives 127 * 256 = 32512 on the
      // 16-bit scale.
      sum += (static_cast<int>(data[at + c]) - 128) * 256;
    } else {
      const std::size_t p = at + static_cast<std::size_t>(c) * 2;
      // Little-endian bytes, read through uint16 so that 0xFF 0xFF gives -1.
      sum += static_cast<std::int16_t>(static_cast<std::uint16_t>(data[p] | (data[p + 1] << 8)));
    }
  }
  return sum / format.channels;
}

PeakDetector::PeakDetector() {
  // The periodic form of the Hamming window: a tone centred on band k then gives exactly 0.54 A in
  // band k and 0.23 A in its neighbours, so thresholds read directly as amplitudes.
  for (int n = 0; n < kFftLength; ++n) {
    window_[n] = 0.54 - 0.46 * std::cos(2.0 * std::numbers::pi * n / kFftLength);
  }
}

PeakDetector::~PeakDetector() {
  // A detector that never processed a block has no plan or buffers to free.
  if (!plan_) return;
  std::lock_guard lock(PlannerMutex());
  fftw_destroy_plan(static_cast<fftw_plan>(plan_));
  fftw_free(in_);
  fftw_free(out_);
}

void PeakDetector::MakePlan() {
  std::lock_guard lock(PlannerMutex());
  in_ = static_cast<double*>(fftw_malloc(sizeof(double) * kFftLength));
  out_ = fftw_malloc(sizeof(fftw_complex) * (kFftLength / 2 + 1));
  plan_ = fftw_plan_dft_r2c_1d(kFftLength, in_, static_cast<fftw_complex*>(out_), FFTW_ESTIMATE);
}

void PeakDetector::Process(const std::uint8_t* data, std::size_t bytes, const AudioFormat& format) {
  if (!plan_) MakePlan();
  // Maxima start from zero for each block, so they never carry over between blocks.
  peaks_.fill(0);
  const std::size_t frames = bytes / static_cast<std::size_t>(format.BytesPerFrame());
  for (std::size_t start = 0; start < frames; start += kFftLength) {
    for (int n = 0; n < kFftLength; ++n) {
      const std::size_t f = start + static_cast<std::size_t>(n);
      // Frames past the end read as silence: 1500 frames give a second transform with 476 real
      // samples and 548 zeros.
      in_[n] = (f < frames ? MonoSample16(data, f, format) : 0.0) * window_[n];
    }
    TransformFrame();
  }
}

void PeakDetector::TransformFrame() {
  fftw_execute(static_cast<fftw_plan>(plan_));
  const auto* out = static_cast<const fftw_complex*>(out_);
  for (int i = 0; i < kNumPeaks; ++i) {
    // Only bins 0..511 are read; the top bin, 512, is computed but unused.
    const double re = out[i][0] / 512.0;
    const double im = out[i][1] / 512.0;
    const int magnitude = static_cast<int>(std::sqrt(re * re + im * im));
    if (magnitude > peaks_[i]) peaks_[i] = magnitude;
  }
}

int PeakDetector::Level() const {
  long long sum = 0;
  for (int p : peaks_) sum += p;
  return static_cast<int>(sum / kNumPeaks);
}
