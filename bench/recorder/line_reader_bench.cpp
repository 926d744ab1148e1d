// The line signal reader's cost against the block analysis that already runs for every captured
// block (the peak detector). "realtime_x" is how many seconds of line one second of CPU reads;
// "cpu_ms_per_line_s" is the CPU milliseconds one second of line costs. The lines: speech-loud
// noise (every receiver works), a caller ID burst with rings, and a quiet line (the usual state of a
// listening recorder: the receivers are skipped), at the default capture format and at the one
// with the most bytes a second.

#include "recorder/line_signal_reader.h"
#include "recorder/peak_detector.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr AudioFormat kLowest{11025, 8, 1};   // the default capture format
constexpr AudioFormat kHighest{44100, 16, 2};  // the most bytes a second the settings offer

// Ten seconds of line in `format`, both channels the same.
std::vector<std::uint8_t> Line(const char* kind, const AudioFormat& format) {
  const int rate = format.sample_rate;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(format.BytesPerSecond()) * 10);
  std::mt19937 random(7);
  std::normal_distribution<double> n(0.0, 1.0);
  const std::string k = kind;
  for (int i = 0; i < rate * 10; ++i) {
    const double t = static_cast<double>(i) / rate;
    double v = 0;
    if (k == "loud") v = 0.2 * n(random);
    if (k == "quiet") v = 0.003 * n(random);  // about -50 dBFS: within 8-bit sound's last steps
    if (k == "tones") v = 0.15 * std::sin(2 * M_PI * 1200 * t) + 0.15 * std::sin(2 * M_PI * (std::fmod(t, 2) < 1 ? 25 : 2200) * t);
    for (int c = 0; c < format.channels; ++c) {
      if (format.bits == 8) {
        out.push_back(static_cast<std::uint8_t>(std::clamp(128L + std::lround(v * 127), 0L, 255L)));
      } else {
        const auto s16 = static_cast<std::int16_t>(std::clamp(std::lround(v * 32767), -32768L, 32767L));
        out.push_back(static_cast<std::uint8_t>(s16 & 0xff));
        out.push_back(static_cast<std::uint8_t>((s16 >> 8) & 0xff));
      }
    }
  }
  return out;
}

template <typename Process>
void PerBlock(benchmark::State& state, const std::vector<std::uint8_t>& line, const AudioFormat& format,
              Process process) {
  const double block_seconds = static_cast<double>(kCaptureBlockBytes) / format.BytesPerSecond();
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

void BlockAnalysis(benchmark::State& state, const char* kind, AudioFormat format) {
  const std::vector<std::uint8_t> line = Line(kind, format);
  PeakDetector detector;
  PerBlock(state, line, format, [&](const std::uint8_t* block) {
    detector.Process(block, kCaptureBlockBytes, format);
    benchmark::DoNotOptimize(detector.Level());
  });
}

void LineReader(benchmark::State& state, const char* kind, AudioFormat format) {
  const std::vector<std::uint8_t> line = Line(kind, format);
  LineSignalReader reader(format);
  std::vector<LineSignal> found;
  PerBlock(state, line, format, [&](const std::uint8_t* block) {
    reader.Feed(block, kCaptureBlockBytes, &found);
    found.clear();
    benchmark::DoNotOptimize(reader.VoiceBandShare());
  });
}

BENCHMARK_CAPTURE(BlockAnalysis, loud_line, "loud", kLowest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, loud_line, "loud", kLowest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, tones_and_rings, "tones", kLowest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlockAnalysis, quiet_line, "quiet", kLowest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, quiet_line, "quiet", kLowest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlockAnalysis, loud_line_44k_16bit_stereo, "loud", kHighest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, loud_line_44k_16bit_stereo, "loud", kHighest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BlockAnalysis, quiet_line_44k_16bit_stereo, "quiet", kHighest)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(LineReader, quiet_line_44k_16bit_stereo, "quiet", kHighest)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
