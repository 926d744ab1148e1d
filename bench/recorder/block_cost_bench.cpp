// The cost of one captured block (peak detector and level) against the time the block's sound
// lasts. "realtime_x" is how many seconds of sound one second of CPU analyses: the block costs
// 1/realtime_x of its own duration.

#include "recorder/peak_detector.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

void BlockCost(benchmark::State& state, AudioFormat format) {
  std::vector<std::uint8_t> block(kCaptureBlockBytes);
  std::mt19937 random(7);
  for (auto& b : block) b = static_cast<std::uint8_t>(random());
  PeakDetector detector;
  const double block_seconds = static_cast<double>(kCaptureBlockBytes) / format.BytesPerSecond();
  for (auto _ : state) {
    detector.Process(block.data(), block.size(), format);
    benchmark::DoNotOptimize(detector.Level());
  }
  state.counters["block_ms"] = block_seconds * 1000.0;
  state.counters["realtime_x"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * block_seconds, benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BlockCost, pcm_11025_8bit_mono, AudioFormat{11025, 8, 1});
BENCHMARK_CAPTURE(BlockCost, pcm_44100_16bit_stereo, AudioFormat{44100, 16, 2});

}  // namespace

BENCHMARK_MAIN();
