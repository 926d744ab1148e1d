/*
 * Conversions of a Value between its four kinds. AsString, AsInteger and AsFloat switch on kind_
 * and read only the member that kind fills. Text is trimmed of blanks and tabs before parsing, and
 * text that is not a whole integer falls back to AsFloat and then to truncation. Equality requires
 * the same kind, so the integer 1 and the text "1" differ.
 */
#include "db/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace db {
namespace {
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Rounded toward zero; beyond the 64-bit range the nearest end of it; NaN as 0.
std::int64_t TruncatedToInteger(double d) {
  if (std::isnan(d)) return 0;
  // 2^63 is exact as a double; every double below it (and at or above -2^63) converts.
  constexpr double kLimit = 9223372036854775808.0;
  if (d >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (d < -kLimit) return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(d);
}
}  // namespace

std::string Value::AsString() const {
  switch (kind_) {
    case Kind::Null: return {};
    case Kind::Text: return text_;
    case Kind::Integer: return std::to_string(integer_);
    case Kind::Float: {
      char buffer[64];
      // Without a format, to_chars gives the shortest text that reads back as the same double: 0.1
      // gives "0.1".
      auto result = std::to_chars(buffer, buffer + sizeof buffer, float_);
      return std::string(buffer, result.ptr);
    }
  }
  return {};
}

std::int64_t Value::AsInteger() const {
  switch (kind_) {
    case Kind::Null: return 0;
    case Kind::Integer: return integer_;
    case Kind::Float: return TruncatedToInteger(float_);
    case Kind::Text: {
      const std::string_view t = Trimmed(text_);
      std::int64_t number = 0;
      auto result = std::from_chars(t.data(), t.data() + t.size(), number);
      if (result.ec == std::errc() && result.ptr == t.data() + t.size()) return number;
      // Example: " 3.9 " fails as an integer, reads as 3.9 and truncates to 3; "abc" reads as 0.0
      // and gives 0.
      return TruncatedToInteger(Value(std::string(t)).AsFloat());
    }
  }
  return 0;
}

double Value::AsFloat() const {
  switch (kind_) {
    case Kind::Null: return 0.0;
    case Kind::Integer: return static_cast<double>(integer_);
    case Kind::Float: return float_;
    case Kind::Text: {
      const std::string_view t = Trimmed(text_);
      double number = 0.0;
      auto result = std::from_chars(t.data(), t.data() + t.size(), number);
      // A text that is only partly numeric, such as "12abc", reads as 0.0, not 12.
      if (result.ec == std::errc() && result.ptr == t.data() + t.size()) return number;
      return 0.0;
    }
  }
  return 0.0;
}

bool operator==(const Value& a, const Value& b) {
  if (a.kind_ != b.kind_) return false;
  switch (a.kind_) {
    case Value::Kind::Null: return true;
    case Value::Kind::Text: return a.text_ == b.text_;
    case Value::Kind::Integer: return a.integer_ == b.integer_;
    case Value::Kind::Float: return a.float_ == b.float_;
  }
  return false;
}

}  // namespace db
