// Band maxima against numbers worked out by hand. With the periodic Hamming window
// w[n] = 0.54 - 0.46 cos(2 pi n / 1024), a cosine of amplitude A centred on band k gives
// |X[k]| = A/2 * 0.54 * 1024 and |X[k+-1]| = A/2 * 0.23 * 1024, so after dividing by 512:
// Peaks[k] = 0.54 A, Peaks[k+-1] = 0.23 A, all other bands 0.

#include "recorder/peak_detector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// Band 256 of 1024 is a quarter of the sampling rate: the cosine's samples are A, 0, -A, 0, which
// 8-bit samples hold exactly.
int QuarterRate(int n) {
  static const int kPattern[4] = {1, 0, -1, 0};
  return kPattern[n % 4];
}

std::vector<std::uint8_t> Bytes8(int frames, int channels, const std::vector<int>& per_channel_amplitude) {
  std::vector<std::uint8_t> out;
  for (int n = 0; n < frames; ++n) {
    for (int c = 0; c < channels; ++c) out.push_back(static_cast<std::uint8_t>(128 + per_channel_amplitude[c] * QuarterRate(n)));
  }
  return out;
}

std::vector<std::uint8_t> Bytes16(int frames, int channels, const std::vector<int>& per_channel_amplitude) {
  std::vector<std::uint8_t> out;
  for (int n = 0; n < frames; ++n) {
    for (int c = 0; c < channels; ++c) {
      const auto s = static_cast<std::uint16_t>(static_cast<std::int16_t>(per_channel_amplitude[c] * QuarterRate(n)));
      out.push_back(static_cast<std::uint8_t>(s & 0xff));
      out.push_back(static_cast<std::uint8_t>(s >> 8));
    }
  }
  return out;
}

void ExpectTone(const PeakDetector& d, int at_256, int at_neighbours) {
  const auto& p = d.Peaks();
  EXPECT_EQ(p[256], at_256);
  EXPECT_EQ(p[255], at_neighbours);
  EXPECT_EQ(p[257], at_neighbours);
  int others = 0;
  for (int i = 0; i < PeakDetector::kNumPeaks; ++i) {
    if (i < 255 || i > 257) others += p[i];
  }
  EXPECT_EQ(others, 0);
  EXPECT_EQ(d.Level(), (at_256 + 2 * at_neighbours) / 512);
}

struct ToneCase {
  const char* name;
  AudioFormat format;
  std::vector<int> amplitudes;  // per channel, on the format's own scale
  int peak;                     // 0.54 A of the mono mix on the 16-bit scale, truncated
  int neighbour;                // 0.23 A, truncated
};

TEST(PeakDetectorTest, ToneOnABandInEveryFormat) {
  // 8-bit amplitude 40 is 40 * 256 = 10240 on the 16-bit scale: 0.54 * 10240 = 5529.6, 0.23 * 10240 = 2355.2.
  // 16-bit 12345: 6666.3 and 2839.35. Stereo means the mean of both channels.
  const std::vector<ToneCase> cases = {
      {"8-bit mono", {11025, 8, 1}, {40}, 5529, 2355},
      {"8-bit stereo, one channel silent", {11025, 8, 2}, {40, 0}, 2764, 1177},  // A = 5120: 2764.8, 1177.6
      {"8-bit stereo, both channels", {11025, 8, 2}, {40, 40}, 5529, 2355},
      {"16-bit mono", {11025, 16, 1}, {12345}, 6666, 2839},
      {"16-bit stereo, one channel silent", {11025, 16, 2}, {12344, 0}, 3332, 1419},  // A = 6172: 3332.88, 1419.56
  };
  for (const ToneCase& c : cases) {
    SCOPED_TRACE(c.name);
    PeakDetector d;
    // Two frames' worth in 8-bit mono (2048 bytes), one frame otherwise, or more: the band maxima are
    // the same since every frame holds the same tone.
    const int frames = 2048;
    const auto bytes = c.format.bits == 8 ? Bytes8(frames, c.format.channels, c.amplitudes)
                                          : Bytes16(frames, c.format.channels, c.amplitudes);
    d.Process(bytes.data(), bytes.size(), c.format);
    ExpectTone(d, c.peak, c.neighbour);
  }
}

TEST(PeakDetectorTest, OppositeChannelsAverageToSilence) {
  PeakDetector d;
  const auto bytes = Bytes16(1024, 2, {12000, -12000});
  d.Process(bytes.data(), bytes.size(), AudioFormat{11025, 16, 2});
  for (int p : d.Peaks()) ASSERT_EQ(p, 0);
  EXPECT_EQ(d.Level(), 0);
}

TEST(PeakDetectorTest, SilenceIsZeroIn8And16Bit) {
  PeakDetector d;
  const std::vector<std::uint8_t> silent8(2048, 128);
  d.Process(silent8.data(), silent8.size(), AudioFormat{11025, 8, 1});
  for (int p : d.Peaks()) ASSERT_EQ(p, 0);
  const std::vector<std::uint8_t> silent16(2048, 0);
  d.Process(silent16.data(), silent16.size(), AudioFormat{11025, 16, 2});
  for (int p : d.Peaks()) ASSERT_EQ(p, 0);
  EXPECT_EQ(d.Level(), 0);
}

TEST(PeakDetectorTest, ConstantOffsetFallsInBandsZeroAndOne) {
  // 8-bit 192 is +16384: band 0 gets 0.54 * 1024 * 16384 / 512 = 17694.72, band 1 0.46/2 * ... = 7536.64.
  PeakDetector d;
  const std::vector<std::uint8_t> offset(2048, 192);
  d.Process(offset.data(), offset.size(), AudioFormat{11025, 8, 1});
  EXPECT_EQ(d.Peaks()[0], 17694);
  EXPECT_EQ(d.Peaks()[1], 7536);
  EXPECT_EQ(d.Peaks()[2], 0);
  EXPECT_EQ(d.Level(), (17694 + 7536) / 512);
}

TEST(PeakDetectorTest, MaximumOverFramesAndFreshPerBlock) {
  PeakDetector d;
  // First frame silent, second the tone: the block's maxima are the tone's.
  auto bytes = Bytes8(2048, 1, {40});
  std::fill(bytes.begin(), bytes.begin() + 1024, std::uint8_t{128});
  d.Process(bytes.data(), bytes.size(), AudioFormat{});
  ExpectTone(d, 5529, 2355);
  // The next block starts again from zero.
  const std::vector<std::uint8_t> silent(2048, 128);
  d.Process(silent.data(), silent.size(), AudioFormat{});
  EXPECT_EQ(d.Peaks()[256], 0);
}

TEST(PeakDetectorTest, LastFrameIsPaddedWithSilence) {
  // 1024 + 512 samples of a constant: the second frame holds 512 samples of the offset and 512 of
  // silence; the first frame's maxima (as above) are larger, so they stand.
  PeakDetector d;
  const std::vector<std::uint8_t> offset(1536, 192);
  d.Process(offset.data(), offset.size(), AudioFormat{});
  EXPECT_EQ(d.Peaks()[0], 17694);
}

}  // namespace
