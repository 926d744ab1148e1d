#pragma once
// A text field of a settings record: CP949 bytes with a fixed capacity in bytes that counts the
// terminator of the original NUL-terminated fields. Every assignment cuts at a character boundary,
// so no value, however long, can overrun its field or leave half a Korean character behind.

#include "config/cp949.h"

#include <QString>

#include <cstddef>
#include <string>
#include <string_view>

template <std::size_t Capacity>
class FixedText {
  static_assert(Capacity >= 1);

 public:
  static constexpr std::size_t kCapacity = Capacity;
  static constexpr std::size_t kMaxBytes = Capacity - 1;

  FixedText() = default;
  FixedText(std::string_view bytes) { assign(bytes); }  // NOLINT: implicit like the char arrays it replaces
  FixedText(const char* bytes) { assign(bytes ? std::string_view(bytes) : std::string_view()); }  // NOLINT

  FixedText& operator=(std::string_view bytes) {
    assign(bytes);
    return *this;
  }
  FixedText& operator=(const char* bytes) {
    assign(bytes ? std::string_view(bytes) : std::string_view());
    return *this;
  }

  void assign(std::string_view bytes) { bytes_ = std::string(cp949::CutToBytes(bytes, kMaxBytes)); }
  void clear() { bytes_.clear(); }

  const std::string& str() const { return bytes_; }
  const char* c_str() const { return bytes_.c_str(); }
  std::size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }
  // The text, with a character CP949 lacks read back from its reference (cp949::ToSettingText).
  QString text() const { return cp949::FromSettingText(bytes_); }
  // Stores text the program or the user chose (a folder, say); never loses a character to '?'.
  void SetText(const QString& text) { assign(cp949::ToSettingText(text)); }

  friend bool operator==(const FixedText& a, const FixedText& b) { return a.bytes_ == b.bytes_; }
  friend bool operator==(const FixedText& a, std::string_view b) { return a.bytes_ == b; }

 private:
  std::string bytes_;
};
