// What a caller's exchange sends down the line: the caller ID messages as the FSK receiver hands
// them over, DTMF caller ID strings, and the captured sound itself. Whatever arrives, a caller ID
// holds digits only as its number and nothing longer than the message.

#include "fuzz/support/fuzz_target.h"
#include "recorder/line_signal_reader.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

bool AllDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void CheckCaller(const CallerId& caller, std::size_t message_size) {
  FUZZ_CHECK(AllDigits(caller.number), "a number holds digits only");
  FUZZ_CHECK(caller.number.size() <= message_size && caller.name.size() <= message_size &&
                 caller.date_time.size() <= message_size,
             "nothing longer than the message");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CallerId caller;
  if (DecodeFskCallerId(data, static_cast<int>(std::min<std::size_t>(size, 1 << 16)), &caller)) {
    FUZZ_CHECK(caller.source == CallerId::Source::kBell202, "the source is the receiver's to set");
    CheckCaller(caller, size);
  }
  const std::string digits(fuzz::AsText(data, size));
  CallerId dtmf;
  if (DecodeDtmfCallerId(digits, &dtmf)) {
    FUZZ_CHECK(dtmf.source == CallerId::Source::kDtmf, "a DTMF caller ID says so");
    CheckCaller(dtmf, size);
  }

  // The same bytes as captured sound, in the capture format and in one that must be resampled.
  for (const AudioFormat format : {AudioFormat{8000, 16, 1}, AudioFormat{11025, 8, 2}}) {
    LineSignalReader reader(format);
    std::vector<LineSignal> signals;
    const std::size_t frame = static_cast<std::size_t>(format.BytesPerFrame());
    for (std::size_t at = 0; at + frame <= size; at += kCaptureBlockBytes) {
      const std::size_t block = std::min(kCaptureBlockBytes, size - at) / frame * frame;
      reader.Feed(data + at, block, &signals);
      FUZZ_CHECK(reader.VoiceBandShare() >= 0 && reader.VoiceBandShare() <= 1.0000001, "a share");
    }
    for (const LineSignal& s : signals) {
      if (s.kind == LineSignal::Kind::kDigit)
        FUZZ_CHECK(std::string_view("0123456789*#ABCD").find(s.digit) != std::string_view::npos, "a DTMF digit");
      else
        FUZZ_CHECK(AllDigits(s.caller.number), "a number holds digits only");
      FUZZ_CHECK(s.at_ms >= 0 && s.at_ms <= reader.FedMs(), "within the line fed");
    }
  }
  return 0;
}
