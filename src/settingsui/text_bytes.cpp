/*
 * Encodes the text to CP949 and measures it against the field's byte size, returning either the
 * bytes or a Korean message that names the field.
 */
#include "settingsui/text_bytes.h"

#include "config/cp949.h"

namespace text_bytes {

Checked Check(const QString& what, const QString& text, int max_bytes) {
  Checked result;
  QString reason;
  std::optional<std::string> encoded = cp949::FromQString(text, &reason);
  if (!encoded) {
    result.error = QStringLiteral("%1: %2").arg(what, reason);
    return result;
  }
  if (encoded->size() > static_cast<std::size_t>(max_bytes)) {
    // The Hangul count is half the byte limit because each Hangul syllable takes two CP949 bytes,
    // so 41 bytes allows 20.
    result.error = QStringLiteral("%1 이(가) 너무 깁니다. (지금 %2바이트)\n%3바이트(한글 %4자, 영문·숫자 %3자)까지 입력할 수 있습니다.")
                       .arg(what)
                       .arg(encoded->size())
                       .arg(max_bytes)
                       .arg(max_bytes / 2);
    return result;
  }
  result.bytes = std::move(*encoded);
  return result;
}

}  // namespace text_bytes
