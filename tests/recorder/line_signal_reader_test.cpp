// The line signal reader on signals the tests make themselves: FSK caller ID bursts from the test
// support's own modulator, DTMF from sox, speech from espeak-ng, in the default capture format
// (11025 Hz, 8-bit) and cut into capture blocks.

#include "recorder/line_signal_reader.h"
#include "support/audio/test_sound_server.h"
#include "support/line_signals.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

using line_signals::Field;
using line_signals::Modem;
// The default capture rate. Hiss sizes its noise with it, and Speech keeps only audio made at this
// rate.
constexpr int kRate = 11025;

// Feeds 8-bit unsigned PCM in kCaptureBlockBytes pieces, as capture delivers it, so signals cut
// across block edges are exercised. Without a reader argument, a fresh one in the default
// AudioFormat is used. Passing a reader keeps its state across calls.
std::vector<LineSignal> Read(const std::vector<float>& line, LineSignalReader* reader = nullptr) {
  LineSignalReader own(AudioFormat{});
  LineSignalReader& r = reader ? *reader : own;
  const std::vector<std::uint8_t> pcm = line_signals::ToUnsigned8(line);
  std::vector<LineSignal> out;
  for (std::size_t at = 0; at < pcm.size(); at += kCaptureBlockBytes) {
    // std::min keeps the final, shorter piece inside the buffer when the size is not a multiple of
    // kCaptureBlockBytes.
    r.Feed(pcm.data() + at, std::min(kCaptureBlockBytes, pcm.size() - at), &out);
  }
  return out;
}

// Keeps only caller-ID signals, in the order the reader produced them.
std::vector<CallerId> Callers(const std::vector<LineSignal>& found) {
  std::vector<CallerId> out;
  for (const LineSignal& s : found) {
    if (s.kind == LineSignal::Kind::kCallerId) out.push_back(s.caller);
  }
  return out;
}

// Joins dialled digits in order, so a lost or doubled digit shows up as a wrong string.
std::string Digits(const std::vector<LineSignal>& found) {
  std::string out;
  for (const LineSignal& s : found) {
    if (s.kind == LineSignal::Kind::kDigit) out += s.digit;
  }
  return out;
}

// Low white noise, as on a quiet line (about -45 dBFS).
std::vector<float> Hiss(double seconds, unsigned seed = 7) {
  // A fixed seed gives the same noise on every run; callers pass different seeds so neighbouring
  // stretches differ.
  std::mt19937 gen(seed);
  // A standard deviation of 0.006 of full scale is about -44 dB, the quiet-line level noted above.
  std::normal_distribution<float> n(0.0f, 0.006f);
  // The length is seconds times kRate, truncated; Hiss(0.0) is empty, which the offset test relies
  // on for offset 0.
  std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
  for (float& v : out) v = n(gen);
  return out;
}

// A ring as a line adapter passes it: a loud 25 Hz wave, slightly clipped.
std::vector<float> Ring(double seconds) {
  // A 0.9 amplitude clamped to ±0.7 flattens every peak.
  std::vector<float> r = line_signals::Tone(seconds, 25, 0.9, kRate);
  for (float& v : r) v = std::clamp(v, -0.7f, 0.7f);
  return r;
}

std::vector<float> Speech(const QString& text) {
  QTemporaryDir tmp;
  const QString path = tmp.filePath(QStringLiteral("speech.wav"));
  // Puts 0.2 s of silence on each side of the text. On failure the result is empty, which callers
  // catch with ASSERT_FALSE.
  if (!test_sounds::SilenceSpeechSilence(path, 0.2, text, 0.2, nullptr, nullptr)) return {};
  int rate = 0;
  std::vector<float> s = line_signals::ReadWav(path.toStdString(), &rate);
  // Audio at any other rate is returned empty rather than resampled, because Read feeds everything
  // at the default rate.
  return rate == kRate ? s : std::vector<float>{};
}

// Ring, half a second of line, the burst, half a second, ring: where caller ID comes in North
// America and Korea.
std::vector<float> RingBurstRing(const std::vector<std::uint8_t>& message, Modem modem, double amplitude = 0.2) {
  // The line runs 0.5 s hiss, 1 s ring, 0.5 s hiss, burst, 0.5 s hiss, 1 s ring, 0.5 s hiss. Each
  // hiss has its own seed.
  std::vector<float> line = Hiss(0.5);
  line_signals::Append(line, Ring(1.0));
  line_signals::Append(line, Hiss(0.5, 2));
  line_signals::Append(line, line_signals::FskBurst(message, modem, kRate, amplitude));
  line_signals::Append(line, Hiss(0.5, 3));
  line_signals::Append(line, Ring(1.0));
  line_signals::Append(line, Hiss(0.5, 4));
  return line;
}

struct FskCase {
  const char* name;
  Modem modem;
  std::vector<std::uint8_t> message;
  std::string number, name_field, date_time;
  CallerId::Absence absence;
};

// Each burst sits between two rings in quiet line noise and must yield exactly one caller ID with
// matching fields.
TEST(LineSignalReader, ReadsFskCallerIdInEveryFormat) {
  const std::vector<FskCase> cases = {
      {"Bell 202, single data message", Modem::kBell202, line_signals::SingleDataMessage("12161030", "01012345678"),
       "01012345678", "", "12161030", CallerId::Absence::kNone},
      {"Bell 202, single data message, private", Modem::kBell202, line_signals::SingleDataMessage("12161030", "P"), "",
       "", "12161030", CallerId::Absence::kPrivate},
      {"Bell 202, multiple data message with name", Modem::kBell202,
       line_signals::MultipleDataMessage({{0x01, "12161745"}, {0x02, "0212345678"}, {0x07, "HONG GILDONG"}}),
       "0212345678", "HONG GILDONG", "12161745", CallerId::Absence::kNone},
      {"Bell 202, multiple data message, unavailable", Modem::kBell202,
       line_signals::MultipleDataMessage({{0x01, "12161745"}, {0x04, "O"}, {0x08, "O"}}), "", "", "12161745",
       CallerId::Absence::kUnavailable},
      {"Bell 202, multiple data message, private", Modem::kBell202,
       line_signals::MultipleDataMessage({{0x01, "01010000"}, {0x04, "P"}}), "", "", "01010000",
       CallerId::Absence::kPrivate},
      {"V.23, multiple data message", Modem::kV23,
       line_signals::MultipleDataMessage({{0x01, "12161745"}, {0x02, "0311112222"}, {0x07, "KIM"}}), "0311112222",
       "KIM", "12161745", CallerId::Absence::kNone},
  };
  for (const FskCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CallerId> got = Callers(Read(RingBurstRing(c.message, c.modem)));
    // Exactly one result, so neither a repeat of the burst nor anything read from the rings
    // passes.
    ASSERT_EQ(got.size(), 1u);
    // A V.23 burst is close enough to Bell 202 for both receivers to read it; the first one wins.
    if (c.modem == Modem::kBell202) {
      EXPECT_EQ(got[0].source, CallerId::Source::kBell202);
    }
    EXPECT_EQ(got[0].number, c.number);
    EXPECT_EQ(got[0].name, c.name_field);
    EXPECT_EQ(got[0].date_time, c.date_time);
    EXPECT_EQ(got[0].absence, c.absence);
  }
}

// At amplitude 0.04 the burst is weak; the three offsets move where block edges fall inside it.
TEST(LineSignalReader, ReadsAQuietBurstAndOneCutAcrossBlocksAtAnyOffset) {
  const auto message = line_signals::SingleDataMessage("12161030", "0212345678");
  // About -30 dBFS: a long line.
  for (int offset : {0, 517, 1333}) {
    // A leading stretch of offset samples shifts the whole line off block boundaries; at 0 it adds
    // nothing.
    std::vector<float> line = Hiss(static_cast<double>(offset) / kRate);
    line_signals::Append(line, RingBurstRing(message, Modem::kBell202, 0.04));
    const std::vector<CallerId> got = Callers(Read(line));
    ASSERT_EQ(got.size(), 1u) << offset;
    EXPECT_EQ(got[0].number, "0212345678");
  }
}

TEST(LineSignalReader, RejectsABurstWithABrokenChecksum) {
  for (Modem modem : {Modem::kBell202, Modem::kV23}) {
    // The trailing true requests a broken checksum; neither message form, on either modem, may
    // produce a caller ID.
    const auto sdmf = line_signals::SingleDataMessage("12161030", "01012345678", true);
    const auto mdmf = line_signals::MultipleDataMessage({{0x02, "01012345678"}, {0x07, "HONG"}}, true);
    EXPECT_TRUE(Callers(Read(RingBurstRing(sdmf, modem))).empty());
    EXPECT_TRUE(Callers(Read(RingBurstRing(mdmf, modem))).empty());
  }
}

// DTMF between two utterances, in three variants. Every digit, * and # included, must be read, and
// nothing may be taken for a caller ID.
TEST(LineSignalReader, ReadsDialledDigitsAmongSpeech) {
  const std::vector<float> before = Speech(QStringLiteral("I will call the office now."));
  const std::vector<float> after = Speech(QStringLiteral("Hello, this is the sales office, how can I help?"));
  ASSERT_FALSE(before.empty());
  ASSERT_FALSE(after.empty());
  struct Case {
    const char* name;
    int on_ms, off_ms;
    double amplitude;  // of each tone
    double speech_under;  // speech mixed under the digits, relative to its own level
  };
  // "fast and quiet" uses 60 ms tones at 0.03. "speech under the digits" mixes the second
  // utterance at a tenth of its level beneath the tones.
  for (const Case& c : {Case{"typical", 100, 100, 0.15, 0.0}, Case{"fast and quiet", 60, 60, 0.03, 0.0},
                        Case{"speech under the digits", 90, 90, 0.15, 0.1}}) {
    SCOPED_TRACE(c.name);
    const std::vector<float> digits = line_signals::SoxDtmf("0212345678*#", c.on_ms, c.off_ms, c.amplitude, kRate);
    ASSERT_FALSE(digits.empty());
    std::vector<float> line = Hiss(0.3);
    line_signals::Append(line, before);
    // Marks where the digits begin, so MixIn lays the speech under them instead of after them.
    const std::size_t digits_at = line.size();
    line_signals::Append(line, digits);
    if (c.speech_under > 0) {
      std::vector<float> under = after;
      for (float& v : under) v *= static_cast<float>(c.speech_under);
      line_signals::MixIn(line, under, digits_at);
    }
    line_signals::Append(line, Hiss(0.3, 5));
    line_signals::Append(line, after);
    const std::vector<LineSignal> got = Read(line);
    EXPECT_EQ(Digits(got), "0212345678*#");
    EXPECT_TRUE(Callers(got).empty());
  }
}

// Each sent string has a leading and a trailing code around the number or a short code, and is
// followed by a ring. It must come back as one caller ID with source kDtmf, not as dialled digits.
TEST(LineSignalReader, ReadsDtmfCallerIdWithItsStartAndEndCodes) {
  struct Case {
    std::string sent;
    std::string number;
    CallerId::Absence absence;
  };
  for (const Case& c : {Case{"A0212345678C", "0212345678", CallerId::Absence::kNone},
                        Case{"A01012345678#", "01012345678", CallerId::Absence::kNone},
                        Case{"D1#", "", CallerId::Absence::kPrivate}, Case{"D3#", "", CallerId::Absence::kUnavailable},
                        Case{"D0212345678#", "0212345678", CallerId::Absence::kNone},
                        Case{"B10C", "", CallerId::Absence::kPrivate},
                        Case{"B00C", "", CallerId::Absence::kUnavailable},
                        Case{"D0311112222C", "0311112222", CallerId::Absence::kNone}}) {
    SCOPED_TRACE(c.sent);
    std::vector<float> line = Hiss(0.4);
    line_signals::Append(line, line_signals::SoxDtmf(c.sent, 70, 70, 0.15, kRate));
    line_signals::Append(line, Hiss(0.5, 9));
    line_signals::Append(line, Ring(1.0));
    const std::vector<CallerId> got = Callers(Read(line));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].source, CallerId::Source::kDtmf);
    EXPECT_EQ(got[0].number, c.number);
    EXPECT_EQ(got[0].absence, c.absence);
  }
  // Digits without a start code are dialled digits, never a caller ID.
  EXPECT_TRUE(Callers(Read(line_signals::SoxDtmf("0212345678#", 70, 70, 0.15, kRate))).empty());
}

TEST(LineSignalReader, SpeechNoiseAndRingsAloneGiveNothing) {
  std::vector<float> line = Hiss(1.0);
  for (const QString& text :
       {QStringLiteral("Good morning, my number is zero one zero, one two three four, five six seven eight."),
        QStringLiteral("Please hold the line while I transfer your call to the accounts department."),
        QStringLiteral("One, two, three, four, five, six, seven, eight, nine, zero, star, hash."),
        QStringLiteral("Beep beep beep. Hmmmmmm. Aaaaaah. Eeeeeee. Oooooo.")}) {
    const std::vector<float> s = Speech(text);
    ASSERT_FALSE(s.empty());
    line_signals::Append(line, s);
    // Seeding with the current length gives each gap a different noise.
    line_signals::Append(line, Hiss(0.3, static_cast<unsigned>(line.size())));
  }
  // Korean speech, if espeak-ng speaks it, and loud noise.
  line_signals::Append(line, Speech(QStringLiteral("안녕하세요, 주문 번호는 공일공 일이삼사 오육칠팔입니다.")));
  // Three seconds of noise at standard deviation 0.25, far louder than the hiss.
  std::mt19937 gen(3);
  std::normal_distribution<float> loud(0.0f, 0.25f);
  for (int i = 0; i < 3 * kRate; ++i) line.push_back(loud(gen));
  for (int i = 0; i < 3; ++i) {
    line_signals::Append(line, Ring(1.0));
    line_signals::Append(line, Hiss(2.0, static_cast<unsigned>(i)));
  }
  const std::vector<LineSignal> got = Read(line);
  EXPECT_TRUE(Callers(got).empty());
  EXPECT_EQ(Digits(got), "");
}

// One reader is kept across three reads. The checks expect VoiceBandShare to follow the latest
// audio: near zero for rings, above half for speech, and exactly zero for hiss too quiet to count.
TEST(LineSignalReader, TellsRingsFromTheVoiceBand) {
  LineSignalReader reader(AudioFormat{});
  Read(Ring(0.6), &reader);
  EXPECT_LT(reader.VoiceBandShare(), 0.1);
  const std::vector<float> speech = Speech(QStringLiteral("Hello, sales office."));
  ASSERT_GT(speech.size(), 6000u);
  // A 4000-sample stretch, about 0.36 s, mostly inside the spoken part; the size assert above
  // guarantees the range exists.
  Read(std::vector<float>(speech.begin() + 2000, speech.begin() + 6000), &reader);
  EXPECT_GT(reader.VoiceBandShare(), 0.5);
  Read(Hiss(0.5), &reader);  // too quiet to matter
  EXPECT_EQ(reader.VoiceBandShare(), 0.0);
}

// Samples at `f`'s rate into its PCM, every channel the same.
std::vector<std::uint8_t> ToFormat(const std::vector<float>& samples, const AudioFormat& f) {
  // Writes each sample once per channel: 8-bit as unsigned around 128, 16-bit as signed
  // little-endian, both clamped. For example, 0.5 at 8 bits gives 128 + lround(63.5) = 192.
  std::vector<std::uint8_t> pcm;
  for (float v : samples) {
    for (int ch = 0; ch < f.channels; ++ch) {
      if (f.bits == 8) {
        pcm.push_back(static_cast<std::uint8_t>(std::clamp(128L + std::lround(v * 127), 0L, 255L)));
      } else {
        // Clamping before the cast makes a sample beyond ±1 saturate instead of wrapping.
        const auto x = static_cast<std::int16_t>(std::clamp(std::lround(v * 32767), -32768L, 32767L));
        pcm.push_back(static_cast<std::uint8_t>(x & 0xff));
        pcm.push_back(static_cast<std::uint8_t>((x >> 8) & 0xff));
      }
    }
  }
  return pcm;
}

// Equal digits one after the other, with true silence between them, at every capture format the
// settings offer: each pause reaches the detector, however short the blocks are at the format.
TEST(LineSignalReader, ReadsRepeatedDigitsInEveryCaptureFormat) {
  // Sixteen formats: four rates, two sample widths, one or two channels. With fixed-size blocks, a
  // higher rate or wider samples means shorter blocks in time.
  for (int rate : {8000, 11025, 22050, 44100}) {
    for (int bits : {8, 16}) {
      for (int channels : {1, 2}) {
        const AudioFormat format{rate, bits, channels};
        SCOPED_TRACE(testing::Message() << rate << " Hz " << bits << "-bit " << channels << " ch");
        std::vector<float> line = line_signals::Tone(0.3, 0, 0, rate);
        // The runs 22, 11 and 00 with 60 ms gaps test that short pauses still split equal digits.
        // "99" then uses a long 400 ms gap.
        line_signals::Append(line, line_signals::SoxDtmf("0221100", 70, 60, 0.15, rate));
        line_signals::Append(line, line_signals::Tone(0.5, 0, 0, rate));
        line_signals::Append(line, line_signals::SoxDtmf("99", 80, 400, 0.15, rate));
        const std::vector<std::uint8_t> pcm = ToFormat(line, format);
        LineSignalReader reader(format);
        std::vector<LineSignal> got;
        for (std::size_t at = 0; at < pcm.size(); at += kCaptureBlockBytes)
          reader.Feed(pcm.data() + at, std::min(kCaptureBlockBytes, pcm.size() - at), &got);
        // Every digit must come out exactly once, giving "0221100" followed by "99".
        EXPECT_EQ(Digits(got), "022110099");
      }
    }
  }
}

TEST(LineSignalReader, ReadsOtherCaptureFormats) {
  // 16-bit stereo at 44100 Hz, both channels the same.
  const auto message = line_signals::MultipleDataMessage({{0x02, "01055556666"}});
  const std::vector<float> burst = line_signals::FskBurst(message, Modem::kBell202, 44100, 0.2);
  std::vector<std::uint8_t> pcm;
  for (float v : burst) {
    // No clamp is needed here, since the burst's 0.2 amplitude keeps samples well inside range.
    const auto s = static_cast<std::int16_t>(std::lround(v * 32767));
    for (int ch = 0; ch < 2; ++ch) {
      pcm.push_back(static_cast<std::uint8_t>(s & 0xff));
      pcm.push_back(static_cast<std::uint8_t>((s >> 8) & 0xff));
    }
  }
  // Adds 44100 * 4 / 2 = 88200 zero bytes, half a second at 4 bytes per stereo frame, so silence
  // follows the burst.
  pcm.resize(pcm.size() + 44100 * 4 / 2, 0);
  // The format given here must match how pcm was packed above.
  LineSignalReader reader(AudioFormat{44100, 16, 2});
  std::vector<LineSignal> got;
  for (std::size_t at = 0; at < pcm.size(); at += kCaptureBlockBytes) {
    reader.Feed(pcm.data() + at, std::min(kCaptureBlockBytes, pcm.size() - at), &got);
  }
  const auto callers = Callers(got);
  ASSERT_EQ(callers.size(), 1u);
  EXPECT_EQ(callers[0].number, "01055556666");
}

}  // namespace
