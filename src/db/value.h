#pragma once
// A single column or parameter value: NULL, text (CP949 bytes, passed through unchanged), a
// 64-bit integer or a double. Reading converts the way the data layer promises: NULL reads as "",
// 0 and 0.0; text reads as a number when it holds one (else 0).
//
//   db::Value v = std::string("홍길동 in CP949 bytes");  db::Value n = 42;  v.AsString();

#include <cstdint>
#include <string>
#include <string_view>

namespace db {

class Value {
 public:
  enum class Kind { Null, Text, Integer, Float };

  Value() = default;  // NULL
  Value(std::string text) : kind_(Kind::Text), text_(std::move(text)) {}  // NOLINT
  Value(std::string_view text) : kind_(Kind::Text), text_(text) {}        // NOLINT
  Value(const char* text) : kind_(Kind::Text), text_(text ? text : "") {}  // NOLINT
  Value(int number) : kind_(Kind::Integer), integer_(number) {}            // NOLINT
  Value(std::int64_t number) : kind_(Kind::Integer), integer_(number) {}   // NOLINT
  Value(double number) : kind_(Kind::Float), float_(number) {}             // NOLINT
  static Value Null() { return Value(); }

  Kind kind() const { return kind_; }
  bool IsNull() const { return kind_ == Kind::Null; }

  std::string AsString() const;   // integers in decimal, floats in the shortest exact form
  std::int64_t AsInteger() const; // floats rounded toward zero, beyond the range the nearest end
  double AsFloat() const;

  friend bool operator==(const Value& a, const Value& b);

 private:
  Kind kind_ = Kind::Null;
  std::string text_;
  std::int64_t integer_ = 0;
  double float_ = 0.0;
};

}  // namespace db
