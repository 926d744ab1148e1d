/*
 * Checks typed text against a width in CP949 bytes and builds the Korean message for text that is
 * too long.
 */
#include "items/text_width.h"

#include "config/cp949.h"

QString TooLongMessage(int max_bytes) {
  return QStringLiteral("입력한 내용이 너무 깁니다.\n이 칸에는 %1바이트(한글 %2자, 영문·숫자 %1자)까지 입력할 수 있습니다.")
      .arg(max_bytes)
      .arg(max_bytes / 2);
}

bool EncodeForWidth(const QString& text, int max_bytes, std::string* bytes, QString* error) {
  QString reason;
  std::optional<std::string> encoded = cp949::FromQString(text, &reason);
  if (!encoded) {
    if (error) *error = reason;
    return false;
  }
  if (max_bytes > 0 && encoded->size() > static_cast<std::size_t>(max_bytes)) {
    if (error) *error = TooLongMessage(max_bytes);
    return false;
  }
  if (bytes) *bytes = std::move(*encoded);
  return true;
}
