/*
 * Converts the number texts of the settings files. The integer parser accepts an optional sign and
 * decimal or hexadecimal digits, and works in 64 bits before range-checking down to 32. The float
 * parser checks the text against a strict decimal grammar before letting std::from_chars convert
 * it, and the formatter prints with up to 15 significant digits and then shortens the exponent.
 */
#include "config/profile_number.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Only spaces and tabs are trimmed; other whitespace makes the text fail to parse.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int32_t> ParseProfileInteger(std::string_view text) {
  text = TrimBlanks(text);
  bool negative = false;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (!text.empty() && text.front() == '$') {
    base = 16;
    text.remove_prefix(1);
  } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // A sign or prefix with no digits after it, such as "-" or "$", is not a number.
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // The whole rest must be digits of the base: "12x" or "--5" fails, and more digits than 64 bits
  // hold fail with an out-of-range error.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (base == 16) {
    if (value > 0xFFFFFFFFull) return std::nullopt;
    auto v = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
    // Negation is done in unsigned arithmetic so it wraps: "-$1" gives -1 and "-$FFFFFFFF" gives
    // 1.
    return negative ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(v)) : v;
  }
  if (negative) {
    // One more than the positive limit is allowed so "-2147483648" gives the smallest int32; the
    // 64-bit negation cannot overflow.
    if (value > 2147483648ull) return std::nullopt;
    return static_cast<std::int32_t>(-static_cast<std::int64_t>(value));
  }
  if (value > 2147483647ull) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> ParseProfileFloat(std::string_view text) {
  text = TrimBlanks(text);
  std::string_view rest = text;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) rest.remove_prefix(1);
  // Only plain decimal forms: digits, one point, an exponent with digits.
  std::size_t i = 0, digits = 0;
  while (i < rest.size() && IsDigit(rest[i])) ++i, ++digits;
  if (i < rest.size() && rest[i] == '.') {
    ++i;
    while (i < rest.size() && IsDigit(rest[i])) ++i, ++digits;
  }
  // Digits are counted on both sides of the point, so ".5" and "5." are accepted but a lone "." is
  // not.
  if (digits == 0) return std::nullopt;
  if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
    ++i;
    if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < rest.size() && IsDigit(rest[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return std::nullopt;
  }
  // Checking the grammar first keeps out what from_chars would otherwise take, such as "inf" and
  // "nan".
  if (i != rest.size()) return std::nullopt;
  // from_chars rejects a leading '+', so it is dropped here; a leading '-' is passed on.
  std::string_view number = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatProfileFloat(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15G", value);
  std::string text(buffer);
  // "1E-07" -> "1E-7", "1E+20" -> "1E20"
  const std::size_t e = text.find('E');
  if (e != std::string::npos) {
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    bool negative = !exponent.empty() && exponent.front() == '-';
    if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) exponent.erase(0, 1);
    while (exponent.size() > 1 && exponent.front() == '0') exponent.erase(0, 1);
    text = mantissa + "E" + (negative ? "-" : "") + exponent;
  }
  return text;
}
