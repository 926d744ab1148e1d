#pragma once
// What the user typed or chose, checked for a fixed CP949 field of the settings record before it
// is stored: text CP949 cannot hold and text longer than the field are refused with a Korean
// message, never cut silently.

#include <QString>

#include <optional>
#include <string>

namespace text_bytes {

// The field titles hold 41 bytes; the two paths 254.
inline constexpr int kFieldTitleBytes = 41;
inline constexpr int kPathBytes = 254;

struct Checked {
  std::optional<std::string> bytes;  // the CP949 bytes when the text fits
  QString error;                     // else why not, in Korean
};

// `what` names the field in the message ("필드명 1", "저장 폴더").
Checked Check(const QString& what, const QString& text, int max_bytes);

}  // namespace text_bytes
