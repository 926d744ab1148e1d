#pragma once
// What a user typed, checked for a column or field that holds a number of CP949 bytes.
//
//   std::string bytes;  QString error;
//   if (!EncodeForWidth(edit->text(), 40, &bytes, &error)) message_box::Warn(this, "확인", error);
//
// Text CP949 cannot hold is refused with cp949::FromQString's message; text that is too long is
// refused with a Korean message naming the width. Nothing is ever cut silently.

#include <QString>

#include <string>

// True with the CP949 bytes when the text fits `max_bytes` (0 or less: no limit).
bool EncodeForWidth(const QString& text, int max_bytes, std::string* bytes, QString* error);

// "입력한 내용이 너무 깁니다. ..." for a width in bytes.
QString TooLongMessage(int max_bytes);
