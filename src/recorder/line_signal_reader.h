#pragma once
// Reads what the exchange and the telephone signal on the line, from the captured sound: DTMF
// digits (dialled by the phone, or sent as caller ID), and caller ID in FSK (Bell 202 as in
// North America and Korea, ITU V.23 as in Europe; single and multiple data message formats) and
// as DTMF with its start and end codes. The demodulators are spandsp's; the sound is converted to
// the 8000 Hz 16-bit mono they expect. Runs on the capture chain's writer thread, one block at a
// time; no Qt, no locks.

#include "recorder/audio_format.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct CallerId {
  enum class Source { kBell202, kV23, kDtmf };
  enum class Absence { kNone, kPrivate, kUnavailable };
  Source source = Source::kBell202;
  std::string number;     // digits as sent; empty with an absence reason
  std::string name;       // as sent (ASCII on every known exchange)
  std::string date_time;  // MMDDHHMM as sent, or empty
  Absence absence = Absence::kNone;
};

struct LineSignal {
  enum class Kind { kDigit, kCallerId };
  Kind kind = Kind::kDigit;
  char digit = 0;  // 0-9, *, #, A-D
  CallerId caller;
  long long at_ms = 0;  // milliseconds of line fed before the signal was complete
};

class LineSignalReader {
 public:
  explicit LineSignalReader(const AudioFormat& format);
  ~LineSignalReader();
  LineSignalReader(const LineSignalReader&) = delete;
  LineSignalReader& operator=(const LineSignalReader&) = delete;

  const AudioFormat& Format() const { return format_; }

  // Reads one captured block of the format; what it completes is appended to `out`.
  void Feed(const std::uint8_t* data, std::size_t bytes, std::vector<LineSignal>* out);

  // Of the last block fed: the share of its energy in the voice band (above about 300 Hz), 0..1.
  // Speech and tones are mostly there; the ringing signal of a line (16 to 50 Hz and its
  // harmonics) is not.
  double VoiceBandShare() const { return voice_share_; }

  // Milliseconds of line fed so far.
  long long FedMs() const { return fed_samples_ * 1000 / 8000; }

 private:
  struct Detectors;
  void Deliver(LineSignal signal);

  AudioFormat format_;
  std::unique_ptr<Detectors> d_;
  std::vector<float> in_;
  std::vector<float> resampled_;
  std::vector<std::int16_t> pcm_;
  std::vector<LineSignal>* out_ = nullptr;
  long long fed_samples_ = 0;  // at 8000 Hz
  double voice_share_ = 0;
  double hp_x1_ = 0, hp_x2_ = 0, hp_y1_ = 0, hp_y2_ = 0;  // voice band high-pass state
  long long quiet_samples_ = 0;  // of line at 8000 Hz, since the last block with sound
};

// A caller ID message as delivered by the FSK receiver (message type, length, body; the checksum
// already checked), decoded. False when it holds no caller information.
bool DecodeFskCallerId(const std::uint8_t* msg, int len, CallerId* out);
// A DTMF caller ID ("A0212345678C", "D1#", "B10C", ...), decoded. False for anything else.
bool DecodeDtmfCallerId(const std::string& digits, CallerId* out);
