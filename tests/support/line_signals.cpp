/*
 * Makes telephone line audio as float samples in about -1..1, joins clips by appending or mixing,
 * and writes them as WAV files or 8-bit capture bytes through libsndfile. Caller ID messages are
 * built as byte vectors ending in a checksum, and FskBurst turns one into audio. DTMF comes from
 * the external sox program and is read back with ReadWav. Every helper takes the rate from the
 * caller, so the parts joined must share one rate.
 */
#include "support/line_signals.h"

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace line_signals {

namespace {
// The checksum makes the byte sum of the whole message 0 modulo 256. For 0x04, 0x02, 0x31 the sum
// is 0x37 and the checksum 0xC9, so the total is 0x100; a sum ending in 0x00 gives checksum 0.
std::vector<std::uint8_t> WithChecksum(std::vector<std::uint8_t> msg, bool break_checksum) {
  unsigned sum = 0;
  for (std::uint8_t b : msg) sum += b;
  std::uint8_t checksum = static_cast<std::uint8_t>(-static_cast<int>(sum & 0xff));
  if (break_checksum) ++checksum;
  msg.push_back(checksum);
  return msg;
}
}  // namespace

std::vector<std::uint8_t> SingleDataMessage(const std::string& mmddhhmm, const std::string& number_or_code,
                                            bool break_checksum) {
  const std::string body = mmddhhmm + number_or_code;
  std::vector<std::uint8_t> msg{0x04, static_cast<std::uint8_t>(body.size())};
  msg.insert(msg.end(), body.begin(), body.end());
  return WithChecksum(std::move(msg), break_checksum);
}

std::vector<std::uint8_t> MultipleDataMessage(const std::vector<Field>& fields, bool break_checksum) {
  std::vector<std::uint8_t> body;
  for (const Field& f : fields) {
    // Each field is coded as type, length, value, and the outer length counts these coded bytes:
    // one 3-byte field gives 5.
    body.push_back(f.type);
    body.push_back(static_cast<std::uint8_t>(f.value.size()));
    body.insert(body.end(), f.value.begin(), f.value.end());
  }
  std::vector<std::uint8_t> msg{0x80, static_cast<std::uint8_t>(body.size())};
  msg.insert(msg.end(), body.begin(), body.end());
  return WithChecksum(std::move(msg), break_checksum);
}

std::vector<float> FskBurst(const std::vector<std::uint8_t>& message, Modem modem, int rate, double amplitude) {
  const double mark = modem == Modem::kBell202 ? 1200.0 : 1300.0;
  const double space = modem == Modem::kBell202 ? 2200.0 : 2100.0;
  std::vector<int> bits;
  for (int i = 0; i < 300; ++i) bits.push_back(i % 2);
  for (int i = 0; i < 180; ++i) bits.push_back(1);
  for (std::uint8_t byte : message) {
    bits.push_back(0);
    for (int b = 0; b < 8; ++b) bits.push_back((byte >> b) & 1);
    bits.push_back(1);
  }
  for (int i = 0; i < 10; ++i) bits.push_back(1);

  std::vector<float> out;
  // Both modems send 1200 bits per second. A fractional samples_per_bit is spread by accumulating
  // next_edge: at 8000 Hz (6.667 samples per bit) the bits get 7, 7 and 6 samples, 20 for every
  // three.
  const double samples_per_bit = static_cast<double>(rate) / 1200.0;
  double phase = 0;
  double next_edge = 0;
  std::size_t n = 0;
  for (int bit : bits) {
    next_edge += samples_per_bit;
    // The bit only picks the phase step; the phase carries over from bit to bit, so there is no
    // jump at an edge, and fmod keeps it within 0..2π.
    const double step = 2 * M_PI * (bit ? mark : space) / rate;
    for (; static_cast<double>(n) < next_edge; ++n) {
      out.push_back(static_cast<float>(amplitude * std::sin(phase)));
      phase = std::fmod(phase + step, 2 * M_PI);
    }
  }
  return out;
}

std::vector<float> SoxDtmf(const std::string& digits, int on_ms, int off_ms, double amplitude, int rate) {
  // The keys are laid out row by row, so index/4 picks the row tone and index%4 the column tone:
  // '5' is index 5, giving 770 Hz and 1336 Hz.
  static const std::string kKeys = "123A456B789C*0#D";
  static const int kRows[] = {697, 770, 852, 941};
  static const int kColumns[] = {1209, 1336, 1477, 1633};
  QTemporaryDir tmp;
  std::vector<float> out;
  for (char c : digits) {
    const std::size_t at = kKeys.find(c);
    // One character outside the keypad empties the whole result instead of skipping that digit.
    if (at == std::string::npos) return {};
    const QString file = tmp.filePath(QStringLiteral("digit.wav"));
    // "mix" adds the second tone to the first in one channel (each at half scale, hence twice
    // the volume).
    const QStringList args{QStringLiteral("-n"), QStringLiteral("-r"), QString::number(rate), QStringLiteral("-c"),
                           QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), file,
                           QStringLiteral("synth"), QString::number(on_ms / 1000.0), QStringLiteral("sine"),
                           QString::number(kRows[at / 4]), QStringLiteral("sine"), QStringLiteral("mix"),
                           QString::number(kColumns[at % 4]), QStringLiteral("vol"), QString::number(2 * amplitude)};
    if (QProcess::execute(QStringLiteral("sox"), args) != 0) return {};
    int file_rate = 0;
    const std::vector<float> tone = ReadWav(file.toStdString(), &file_rate);
    // A failed read, or a file at another rate than asked for, also empties the result, since its
    // samples would not line up.
    if (tone.empty() || file_rate != rate) return {};
    Append(out, tone);
    Append(out, Tone(off_ms / 1000.0, 0, 0, rate));
  }
  return out;
}

std::vector<float> Tone(double seconds, double hz, double amplitude, int rate) {
  // The length is truncated (0.1 s at 8000 Hz is 800 samples). Each call starts at phase 0, and hz
  // of 0 or less leaves silence.
  std::vector<float> out(static_cast<std::size_t>(seconds * rate));
  if (hz > 0) {
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate));
    }
  }
  return out;
}

void Append(std::vector<float>& to, const std::vector<float>& more) { to.insert(to.end(), more.begin(), more.end()); }

void MixIn(std::vector<float>& to, const std::vector<float>& more, std::size_t at) {
  // `to` is zero-extended so `more` fits. Overlapping samples are summed and can exceed 1;
  // ToUnsigned8 and WriteWav16 clip them.
  if (to.size() < at + more.size()) to.resize(at + more.size(), 0.0f);
  for (std::size_t i = 0; i < more.size(); ++i) to[at + i] += more[i];
}

std::vector<std::uint8_t> ToUnsigned8(const std::vector<float>& samples) {
  std::vector<std::uint8_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // 0.0 maps to 128, 1.0 to 255 and -1.0 to 1; 1.5 gives 318, clipped to 255.
    out[i] = static_cast<std::uint8_t>(std::clamp(128L + std::lround(samples[i] * 127.0), 0L, 255L));
  }
  return out;
}

bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& pcm, int rate) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<short> shorts(pcm.size());
  // libsndfile takes signed 16-bit samples and converts them to unsigned 8-bit on writing, so each
  // byte is centred and scaled by 256: 255 becomes 32512 and 0 becomes -32768.
  for (std::size_t i = 0; i < pcm.size(); ++i) shorts[i] = static_cast<short>((pcm[i] - 128) * 256);
  const bool ok = sf_write_short(f, shorts.data(), static_cast<sf_count_t>(shorts.size())) ==
                  static_cast<sf_count_t>(shorts.size());
  return sf_close(f) == 0 && ok;
}

bool WriteWav16(const std::string& path, const std::vector<float>& samples, int rate, int channels) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> frames;
  frames.reserve(samples.size() * static_cast<std::size_t>(channels));
  // Each sample is clipped and repeated once per channel, making interleaved frames; libsndfile is
  // given the frame count, not the value count.
  for (const float v : samples) frames.insert(frames.end(), static_cast<std::size_t>(channels), std::clamp(v, -1.0f, 1.0f));
  const auto count = static_cast<sf_count_t>(samples.size());
  const bool ok = sf_writef_float(f, frames.data(), count) == count;
  return sf_close(f) == 0 && ok;
}

std::vector<float> ReadWav(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<float> mono(static_cast<std::size_t>(info.frames));
  for (std::size_t i = 0; i < mono.size(); ++i) {
    float v = 0;
    for (int c = 0; c < info.channels; ++c) v += all[i * static_cast<std::size_t>(info.channels) + static_cast<std::size_t>(c)];
    // Channels are averaged into one mono sample per frame. *rate is set only after a successful
    // open.
    mono[i] = v / static_cast<float>(info.channels);
  }
  if (rate) *rate = info.samplerate;
  return mono;
}

}  // namespace line_signals
