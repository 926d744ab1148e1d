#include "recorder/line_signal_reader.h"

#include <samplerate.h>
#include <spandsp.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLineRate = 8000;
// Blocks whose loudest sample stays under this (about -33 dBFS, 3 steps of 8-bit sound) carry no
// signal the receivers here read (their own cut-offs are about there). A line quiet for longer than
// the tail below is not demodulated, which keeps a quiet line cheap.
constexpr float kQuietPeak = 3.0f / 128.0f;
// The receivers still hear this much of a quiet line after sound: the pause between two equal
// digits (40 ms and more) must reach the DTMF detector, or it hears one long digit.
constexpr long long kQuietTailSamples = kLineRate * 150 / 1000;
// DTMF caller ID: a message longer than this or with a pause longer than this is not one.
constexpr std::size_t kMaxDtmfMessage = 40;
constexpr long long kDtmfMessageGapMs = 1500;
// The same caller ID read again (by the other FSK receiver) within this is the same burst.
constexpr long long kRepeatMs = 3000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

CallerId::Absence AbsenceFromCode(char code) {
  return code == 'P' ? CallerId::Absence::kPrivate : CallerId::Absence::kUnavailable;
}

bool SameCaller(const CallerId& a, const CallerId& b) {
  return a.number == b.number && a.name == b.name && a.absence == b.absence && a.date_time == b.date_time;
}

}  // namespace

bool DecodeFskCallerId(const std::uint8_t* msg, int len, CallerId* out) {
  if (len < 2) return false;
  const int body_len = std::min<int>(msg[1], len - 2);
  const std::uint8_t* body = msg + 2;
  CallerId c;
  bool any = false;
  if (msg[0] == 0x04) {  // single data message: MMDDHHMM, then the number or an absence code
    if (body_len < 8) return false;
    c.date_time.assign(reinterpret_cast<const char*>(body), 8);
    const std::string rest(reinterpret_cast<const char*>(body + 8), static_cast<std::size_t>(body_len - 8));
    if (rest == "O" || rest == "P") {
      c.absence = AbsenceFromCode(rest[0]);
    } else {
      for (char ch : rest) {
        if (IsDigit(ch)) c.number += ch;
      }
      if (c.number.empty()) return false;
    }
    *out = c;
    return true;
  }
  if (msg[0] != 0x80) return false;  // message waiting, charge information, ...
  for (int pos = 0; pos + 2 <= body_len;) {
    const std::uint8_t type = body[pos];
    const int field_len = std::min<int>(body[pos + 1], body_len - pos - 2);
    const std::string value(reinterpret_cast<const char*>(body + pos + 2), static_cast<std::size_t>(field_len));
    switch (type) {
      case 0x01:
        c.date_time = value;
        break;
      case 0x02:
        for (char ch : value) {
          if (IsDigit(ch)) c.number += ch;
        }
        any = any || !c.number.empty();
        break;
      case 0x04:
        if (!value.empty()) {
          c.absence = AbsenceFromCode(value[0]);
          any = true;
        }
        break;
      case 0x07:
        c.name = value;
        any = any || !value.empty();
        break;
      default:
        break;
    }
    pos += 2 + field_len;
  }
  if (!any) return false;
  *out = c;
  return true;
}

bool DecodeDtmfCallerId(const std::string& digits, CallerId* out) {
  if (digits.size() < 2) return false;
  const char end = digits.back();
  if (end != 'C' && end != '#') return false;
  CallerId c;
  c.source = CallerId::Source::kDtmf;
  const std::string body = digits.substr(0, digits.size() - 1);
  if (end == '#') {
    // A<number>#, D<number># or D<reason>#  (D1 private, D2 international, D3 unavailable)
    if (body.size() < 2) return false;
    const std::string rest = body.substr(1);
    if (!std::all_of(rest.begin(), rest.end(), IsDigit)) return false;
    if (body[0] == 'A' || (body[0] == 'D' && rest.size() > 2)) {
      c.number = rest;
    } else if (body[0] == 'D') {
      c.absence = rest == "1" ? CallerId::Absence::kPrivate : CallerId::Absence::kUnavailable;
    } else {
      return false;
    }
    *out = c;
    return true;
  }
  // A<number>D<redirected number>B<special information>C, or D<number>C; fields may be left out.
  if (body.empty() || (body[0] != 'A' && body[0] != 'B' && body[0] != 'D')) return false;
  const bool taiwan = body[0] == 'D' && body.find_first_of("AB") == std::string::npos;
  char field = 0;
  std::string value;
  auto close = [&] {
    if (field == 'A' || (taiwan && field == 'D')) c.number = value;
    if (field == 'B' && !value.empty()) c.absence = value == "10" ? CallerId::Absence::kPrivate : CallerId::Absence::kUnavailable;
    value.clear();
  };
  for (char ch : body) {
    if (ch == 'A' || ch == 'B' || ch == 'D') {
      close();
      field = ch;
    } else if (IsDigit(ch)) {
      value += ch;
    } else {
      return false;
    }
  }
  close();
  if (c.number.empty() && c.absence == CallerId::Absence::kNone) return false;
  *out = c;
  return true;
}

struct LineSignalReader::Detectors {
  SRC_STATE* resampler = nullptr;
  dtmf_rx_state_t* dtmf = nullptr;
  adsi_rx_state_t* bell202 = nullptr;
  adsi_rx_state_t* v23 = nullptr;
  std::string dtmf_message;
  long long dtmf_last_ms = -1;
  bool have_last = false;
  LineSignal last_caller;

  ~Detectors() {
    if (resampler) src_delete(resampler);
    if (dtmf) dtmf_rx_free(dtmf);
    if (bell202) adsi_rx_free(bell202);
    if (v23) adsi_rx_free(v23);
  }
};

LineSignalReader::LineSignalReader(const AudioFormat& format) : format_(format), d_(std::make_unique<Detectors>()) {
  if (format_.sample_rate != kLineRate) {
    int error = 0;
    d_->resampler = src_new(SRC_LINEAR, 1, &error);
  }
  d_->dtmf = dtmf_rx_init(
      nullptr,
      [](void* user, const char* digits, int len) {
        auto* self = static_cast<LineSignalReader*>(user);
        for (int i = 0; i < len; ++i) {
          LineSignal s;
          s.kind = LineSignal::Kind::kDigit;
          s.digit = digits[i];
          self->Deliver(s);
        }
      },
      this);
  d_->bell202 = adsi_rx_init(
      nullptr, ADSI_STANDARD_CLASS,
      [](void* user, const std::uint8_t* msg, int len) {
        auto* self = static_cast<LineSignalReader*>(user);
        LineSignal s;
        s.kind = LineSignal::Kind::kCallerId;
        if (!DecodeFskCallerId(msg, len, &s.caller)) return;
        s.caller.source = CallerId::Source::kBell202;
        self->Deliver(s);
      },
      this);
  d_->v23 = adsi_rx_init(
      nullptr, ADSI_STANDARD_CLIP,
      [](void* user, const std::uint8_t* msg, int len) {
        auto* self = static_cast<LineSignalReader*>(user);
        LineSignal s;
        s.kind = LineSignal::Kind::kCallerId;
        if (!DecodeFskCallerId(msg, len, &s.caller)) return;
        s.caller.source = CallerId::Source::kV23;
        self->Deliver(s);
      },
      this);
}

LineSignalReader::~LineSignalReader() = default;

void LineSignalReader::Deliver(LineSignal signal) {
  signal.at_ms = FedMs();
  if (signal.kind == LineSignal::Kind::kDigit) {
    // DTMF caller ID is told apart from dialled digits by its start code; the digits themselves go
    // out as digits either way (the caller of this class drops digits that became a caller ID).
    Detectors& d = *d_;
    if (d.dtmf_last_ms >= 0 && signal.at_ms - d.dtmf_last_ms > kDtmfMessageGapMs) d.dtmf_message.clear();
    d.dtmf_last_ms = signal.at_ms;
    const char c = signal.digit;
    if (d.dtmf_message.empty()) {
      if (c == 'A' || c == 'B' || c == 'D') d.dtmf_message = c;
    } else {
      d.dtmf_message += c;
      if (c == 'C' || c == '#') {
        LineSignal caller;
        caller.kind = LineSignal::Kind::kCallerId;
        caller.at_ms = signal.at_ms;
        const bool ok = DecodeDtmfCallerId(d.dtmf_message, &caller.caller);
        d.dtmf_message.clear();
        out_->push_back(signal);
        if (ok) Deliver(caller);
        return;
      }
      if (d.dtmf_message.size() > kMaxDtmfMessage) d.dtmf_message.clear();
    }
    out_->push_back(signal);
    return;
  }
  Detectors& d = *d_;
  if (d.have_last && signal.at_ms - d.last_caller.at_ms < kRepeatMs && SameCaller(d.last_caller.caller, signal.caller)) {
    return;
  }
  d.have_last = true;
  d.last_caller = signal;
  out_->push_back(std::move(signal));
}

void LineSignalReader::Feed(const std::uint8_t* data, std::size_t bytes, std::vector<LineSignal>* out) {
  const int frame = format_.BytesPerFrame();
  if (frame <= 0 || format_.sample_rate <= 0) return;
  const std::size_t frames = bytes / static_cast<std::size_t>(frame);
  in_.resize(frames);
  float peak = 0;
  for (std::size_t i = 0; i < frames; ++i) {
    float v = 0;
    for (int ch = 0; ch < format_.channels; ++ch) {
      const std::uint8_t* p = data + i * static_cast<std::size_t>(frame) + static_cast<std::size_t>(ch * format_.bits / 8);
      v += format_.bits == 8 ? (static_cast<float>(p[0]) - 128.0f) / 128.0f
                             : static_cast<float>(static_cast<std::int16_t>(p[0] | (p[1] << 8))) / 32768.0f;
    }
    v /= static_cast<float>(format_.channels);
    in_[i] = v;
    peak = std::max(peak, std::fabs(v));
  }
  const long long line_samples =
      static_cast<long long>(frames) * kLineRate / format_.sample_rate;  // what this block adds at 8000 Hz
  if (peak < kQuietPeak) {
    if (quiet_samples_ >= kQuietTailSamples) {
      // Quiet for a while: nothing to read, and the receivers have heard the pause already.
      fed_samples_ += line_samples;
      voice_share_ = 0;
      return;
    }
    quiet_samples_ += line_samples;
  } else {
    if (quiet_samples_ >= kQuietTailSamples && d_->resampler) src_reset(d_->resampler);
    quiet_samples_ = 0;
  }

  const float* line = in_.data();
  std::size_t line_len = frames;
  if (d_->resampler) {
    const double ratio = static_cast<double>(kLineRate) / format_.sample_rate;
    resampled_.resize(static_cast<std::size_t>(static_cast<double>(frames) * ratio) + 64);
    SRC_DATA job{};
    job.data_in = in_.data();
    job.input_frames = static_cast<long>(frames);
    job.data_out = resampled_.data();
    job.output_frames = static_cast<long>(resampled_.size());
    job.src_ratio = ratio;
    job.end_of_input = 0;
    if (src_process(d_->resampler, &job) != 0) return;
    line = resampled_.data();
    line_len = static_cast<std::size_t>(job.output_frames_gen);
  }

  // 16-bit for the receivers, and the voice band share: a second-order high-pass at 300 Hz.
  static const struct Coefficients {
    double b0, b1, b2, a1, a2;
    Coefficients() {
      const double w0 = 2 * M_PI * 300.0 / kLineRate;
      const double alpha = std::sin(w0) / (2 * M_SQRT1_2);
      const double a0 = 1 + alpha;
      b0 = (1 + std::cos(w0)) / 2 / a0;
      b1 = -(1 + std::cos(w0)) / a0;
      b2 = b0;
      a1 = -2 * std::cos(w0) / a0;
      a2 = (1 - alpha) / a0;
    }
  } k;
  pcm_.resize(line_len);
  double sum = 0, total = 0, high = 0;
  for (std::size_t i = 0; i < line_len; ++i) sum += line[i];
  const double mean = line_len ? sum / static_cast<double>(line_len) : 0;
  for (std::size_t i = 0; i < line_len; ++i) {
    const double x = line[i];
    pcm_[i] = static_cast<std::int16_t>(std::clamp(std::lround(x * 32767.0), -32768L, 32767L));
    const double y = k.b0 * x + k.b1 * hp_x1_ + k.b2 * hp_x2_ - k.a1 * hp_y1_ - k.a2 * hp_y2_;
    hp_x2_ = hp_x1_;
    hp_x1_ = x;
    hp_y2_ = hp_y1_;
    hp_y1_ = y;
    total += (x - mean) * (x - mean);
    high += y * y;
  }
  voice_share_ = total > 0 ? std::min(1.0, high / total) : 0;

  out_ = out;
  const int n = static_cast<int>(line_len);
  // fed_samples_ advances with the block, so signals complete in it carry the block's end.
  fed_samples_ += line_samples;
  dtmf_rx(d_->dtmf, pcm_.data(), n);
  adsi_rx(d_->bell202, pcm_.data(), n);
  adsi_rx(d_->v23, pcm_.data(), n);
  out_ = nullptr;
}
