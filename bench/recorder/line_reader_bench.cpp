// The line signal reader's cost against the block analysis that already runs for every captured
// block (the peak detector). "realtime_x" is how many seconds of line one second of CPU reads;
// "cpu_ms_per_line_s" is the CPU milliseconds one second of line costs. The lines: speech-loud
// noise (every receiver works), a caller ID burst with rings, and a quiet line (the usual state of a
// listening recorder: the receivers are skipped).

#include "recorder/line_signal_reader.h"
#include "recorder/peak_detector.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kRate = 11025;

std::vector<std::uint8_t> Line(const char* kind) {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(kRate) * 10);
  std::mt19937 random(7);
  std::normal_distribution<double> n(0.0, 1.0);
  const std::string k = kind;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / kRate;
    double v = 0;
    if (k == "loud") v = 0.2 * n(random);
    if (k == "quiet") v = 0.003 * n(random);  // about -50 dBFS: within 8-bit sound's last steps
    if (k == "tones") v = 0.15 * std::sin(2 * M_PI * 1200 * t) + 0.15 * std::sin(2 * M_PI * (std::fmod(t, 2) < 1 ? 25 : 2200) * t);
    out[i] = static_cast<std::uint8_t>(std::clamp(128L + std::lround(v * 127), 0L, 255L));
  }
  return out;
}

template <typename Process>
void PerBlock(benchmark::State& state, const std::vector<std::uint8_t>& line, Process process) {
  const double block_seconds = static_cast<double>(kCaptureBlockBytes) / kRate;
  std::size_t at = 0;
  for (auto _ : state) {
    if (at + kCaptureBlockBytes > line.size()) at = 0;
    process(line.data() + at);
    at += kCaptureBlockBytes;
  }
  const double line_seconds = static_cast<double>(state.iterations()) * block_seconds;
  state.counters["realtime_x"] = benchmark::Counter(line_seconds, benchmark::Counter::kIsRate);
  // (line seconds / 1000) per CPU second, inverted: CPU milliseconds per second of line.
  state.counters["cpu_ms_per_line_s"] =
      benchmark::Counter(line_seconds / 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BlockAnalysis(benchmark::State& state, const char* kind) {
  const std::vector<std::uint8_t> line = Line(kind);
  PeakDetector detector;
  PerBlock(state, line, [&](const std::uint8_t* block) {
    detector.Process(block, kCaptureBlockBytes, AudioFormat{});
    benchmark::DoNotOptimize(detector.Level());
  });
}

void LineReader(benchmark::State& state, const char* kind) {
  const std::vector<std::uint8_t> line = Line(kind);
  LineSignalReader reader(AudioFormat{});
  std::vector<LineSignal> found;
  PerBlock(state, line, [&](const std::uint8_t* block) {
    reader.Feed(block, kCaptureBlockBytes, &found);
    found.clear();
    benchmark::DoNotOptimize(reader.VoiceBandShare());
  });
}

BENCHMARK_CAPTURE(BlockAnalysis, loud_line, "loud")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, loud_line, "loud")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, tones_and_rings, "tones")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlockAnalysis, quiet_line, "quiet")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, quiet_line, "quiet")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
