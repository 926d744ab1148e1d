// Texts of the settings and the call log: CP949 conversions, cutting to a byte capacity, the phone
// number layout, the number texts of the settings files and the host part of an address.

#include "config/phone_number.h"
#include "config/cp949.h"
#include "config/fixed_text.h"
#include "config/profile_number.h"
#include "config/resolve_host.h"
#include "fuzz/support/fuzz_target.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Decoding never yields more characters than bytes. A clean decode must encode back to the same
// bytes, and UTF-8 typed text must round-trip through the setting-text form.
void CheckCp949(std::string_view bytes) {
  const QString text = cp949::ToQString(bytes);
  FUZZ_CHECK(text.size() <= static_cast<qsizetype>(bytes.size()), "at most one character per byte");
  // U+FFFD marks bytes that did not decode, so the byte round trip is only required when none
  // appears.
  if (!text.contains(QChar(0xFFFD))) {
    // Text that decoded cleanly encodes back to the very same bytes.
    const auto encoded = cp949::FromQString(text);
    FUZZ_CHECK(encoded.has_value(), "decoded CP949 encodes again");
    FUZZ_CHECK(*encoded == bytes, "CP949 bytes round trip");
  }
  // What a user might type (any Unicode the input spells in UTF-8) survives the settings form.
  const QString typed = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
  const std::string stored = cp949::ToSettingText(typed);
  FUZZ_CHECK(cp949::FromSettingText(stored) == typed, "settings text reads back exactly");
  const std::string lossy = cp949::FromQStringLossy(typed);
  FUZZ_CHECK(cp949::ToQString(lossy).size() <= typed.size(), "one '?' at most per character lost");

  // A fixed field ends at a NUL, like the terminated fields it stands for.
  const QString until_nul = typed.left(typed.indexOf(QChar(0)));
  // With no NUL, indexOf gives -1 and left(-1) returns the whole text.
  FixedText<42> field;
  field.SetText(until_nul);
  FUZZ_CHECK(field.size() <= 41, "a field never overruns its capacity");
  // The exact read-back is required only when the encoded text fits in 41 bytes; a longer text
  // only has to stay within capacity.
  if (cp949::ToSettingText(until_nul).size() <= 41) FUZZ_CHECK(field.text() == until_nul, "a text that fits reads back exactly");
}

// The cut must be a NUL-free prefix within the limit that splits no character, and it must keep
// every character that fits.
void CheckCut(std::string_view bytes, std::size_t limit) {
  const std::string_view cut = cp949::CutToBytes(bytes, limit);
  FUZZ_CHECK(cut.data() == bytes.data() && cut.size() <= bytes.size(), "a prefix");
  FUZZ_CHECK(cut.size() <= limit, "within the limit");
  FUZZ_CHECK(cut.find('\0') == std::string_view::npos, "a NUL ends the text");
  std::size_t pos = 0;
  while (pos < cut.size()) pos += cp949::IsLeadByte(static_cast<unsigned char>(cut[pos])) ? 2 : 1;
  FUZZ_CHECK(pos == cut.size(), "no character is split");
  // If the cut stopped before a non-NUL byte, the next character must not have fit. For example,
  // with limit 5, a cut of 4 and a lead byte next, 4 + 2 > 5. A lead byte followed by a NUL counts
  // as a half character.
  if (cut.size() < bytes.size() && bytes[cut.size()] != '\0') {
    const std::size_t next = cp949::IsLeadByte(static_cast<unsigned char>(bytes[cut.size()])) ? 2 : 1;
    const bool half = next == 2 && cut.size() + 1 < bytes.size() && bytes[cut.size() + 1] == '\0';
    FUZZ_CHECK(cut.size() + next > limit || cut.size() + next > bytes.size() || half, "nothing that fits is dropped");
  }
}

std::string DigitsOf(std::string_view text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits += c;
  return digits;
}

// The formatted number keeps the typed digits in order, with at most 15 of them and at most 16
// bytes in total. Formatting it again changes nothing, and formatting the decoded window text
// gives the same layout unless decoding failed.
void CheckPhone(std::string_view bytes) {
  const std::string formatted = FormatPhoneNumber(bytes);
  for (char c : formatted)
    FUZZ_CHECK((c >= '0' && c <= '9') || c == ' ' || c == ')' || c == '-', "only digits, blanks, ')' and '-'");
  const std::string digits = DigitsOf(formatted);
  FUZZ_CHECK(digits.size() <= 15, "at most 15 digits");
  FUZZ_CHECK(DigitsOf(bytes).starts_with(digits), "the digits typed, in order, none made up");
  FUZZ_CHECK(formatted.size() <= 16, "fits the stored phone field");
  FUZZ_CHECK(FormatPhoneNumber(formatted) == formatted, "a formatted number stays as it is");
  FUZZ_CHECK(FormatPhoneNumber(cp949::ToQString(bytes)).toStdString() == formatted ||
                 cp949::ToQString(bytes).contains(QChar(0xFFFD)),
             "the same layout from the window's text");
}

// Decimal integers only: the value strtoll gives, when it is in the 32-bit range.
std::optional<std::int32_t> DecimalOracle(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
  // Only an optional sign followed by 1 to 30 digits is given an expected value.
  if (digits.empty() || digits.size() > 30) return std::nullopt;
  for (char c : digits)
    if (c < '0' || c > '9') return std::nullopt;
  const std::string s(text);
  errno = 0;
  const long long v = std::strtoll(s.c_str(), nullptr, 10);
  // "2147483648" fits in a long long but exceeds 32 bits, so there is no expected value.
  if (errno == ERANGE || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(v);
}

void CheckNumbers(std::string_view text) {
  const auto integer = ParseProfileInteger(text);
  if (const auto expected = DecimalOracle(text)) {
    FUZZ_CHECK(integer == expected, "decimal integer as strtoll reads it");
  }
  if (integer) FUZZ_CHECK(ParseProfileInteger(std::to_string(*integer)) == integer, "integer round trip");

  if (const auto value = ParseProfileFloat(text)) {
    FUZZ_CHECK(std::isfinite(*value), "a float setting is finite");
    const auto again = ParseProfileFloat(FormatProfileFloat(*value));
    FUZZ_CHECK(again.has_value(), "a written float reads back");
    // The bound is relative, so a value of 0 must read back exactly.
    FUZZ_CHECK(std::fabs(*again - *value) <= std::fabs(*value) * 1e-14, "15 significant digits");
  }
  if (text.size() >= 4) {
    float single;
    // The first four bytes are taken as float bits; every finite single must survive formatting
    // and parsing exactly.
    std::memcpy(&single, text.data(), 4);
    if (std::isfinite(single)) {
      const auto back = ParseProfileFloat(FormatProfileFloat(static_cast<double>(single)));
      FUZZ_CHECK(back && static_cast<float>(*back) == single, "a single value round trips exactly");
    }
  }
}

// The host must be a prefix within the limit that contains no blank, slash, backslash or NUL.
void CheckHost(std::string_view text, std::size_t limit) {
  const std::string_view host = HostPart(text, limit);
  FUZZ_CHECK(host.data() == text.data() && host.size() <= limit, "a prefix within the limit");
  FUZZ_CHECK(host.find_first_of(std::string_view(" /\\\0", 4)) == std::string_view::npos, "no separator inside");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input = fuzz::AsText(data, size);
  CheckCp949(input);
  // The limit is 0 to 63 from the first byte, so a value of 70 gives 6.
  const std::size_t limit = size == 0 ? 0 : data[0] % 64;
  CheckCut(input, limit);
  // Even with the limit set to the whole size, the cut may stop early, at a NUL or before a lead
  // byte with no second byte.
  CheckCut(input, size);
  CheckPhone(input);
  CheckNumbers(input);
  CheckHost(input, limit);
  return 0;
}
