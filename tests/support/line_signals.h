#pragma once
// Telephone line signals made by the tests themselves, independent of the library that reads
// them: FSK caller ID bursts (Bell 202 or V.23 modulation, channel seizure, marks, the message
// framed as asynchronous bytes with its checksum) and the conversion to the capture format.

#include <cstdint>
#include <string>
#include <vector>

namespace line_signals {

enum class Modem { kBell202, kV23 };

// A caller ID message: type, length, body and the checksum (two's complement of the sum of the
// others). `break_checksum` makes the checksum wrong by one.
std::vector<std::uint8_t> SingleDataMessage(const std::string& mmddhhmm, const std::string& number_or_code,
                                            bool break_checksum = false);
struct Field {
  std::uint8_t type;
  std::string value;
};
std::vector<std::uint8_t> MultipleDataMessage(const std::vector<Field>& fields, bool break_checksum = false);

// The burst of one message at `rate` Hz: 300 bits of alternating 0 and 1 (channel seizure),
// 180 mark bits, the message bytes (start bit, eight data bits from the lowest, stop bit) and a few
// mark bits after. Phase-continuous; peak `amplitude` (0..1).
std::vector<float> FskBurst(const std::vector<std::uint8_t>& message, Modem modem, int rate, double amplitude);

// DTMF digits (0-9, *, #, A-D) made by sox, each the sum of its two tones for `on_ms` then
// `off_ms` of silence, every tone at peak `amplitude`, at `rate`. Empty when sox fails.
std::vector<float> SoxDtmf(const std::string& digits, int on_ms, int off_ms, double amplitude, int rate);

// `seconds` of silence, or of a sine at `hz` and peak `amplitude`, at `rate`.
std::vector<float> Tone(double seconds, double hz, double amplitude, int rate);
void Append(std::vector<float>& to, const std::vector<float>& more);
// Adds `more` into `to` from sample `at` on (growing `to` when needed).
void MixIn(std::vector<float>& to, const std::vector<float>& more, std::size_t at);

// To the default capture format, 8-bit unsigned, clipped.
std::vector<std::uint8_t> ToUnsigned8(const std::vector<float>& samples);
// Writes 8-bit unsigned mono PCM as a WAV file; false when it cannot be written.
bool WriteWav8(const std::string& path, const std::vector<std::uint8_t>& pcm, int rate);
// Writes 16-bit signed PCM as a WAV file with `channels` channels, each the same `samples`.
bool WriteWav16(const std::string& path, const std::vector<float>& samples, int rate, int channels);
// Reads a WAV file (any PCM that libsndfile reads) as mono floats at its own rate.
std::vector<float> ReadWav(const std::string& path, int* rate);

}  // namespace line_signals
