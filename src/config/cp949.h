#pragma once
// CP949 (Korean Windows code page) is the byte form of every text the program keeps in files and
// in the database; widgets work with QString. These functions are the only crossing between them.

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace cp949 {

// Decodes CP949 bytes for display. Bytes that are not CP949 show as U+FFFD; nothing is dropped
// silently from the middle of the text.
QString ToQString(std::string_view bytes);

// Encodes text for storage. Text that CP949 cannot hold (an emoji, say) is refused: the result is
// empty and *error (when given) says which character, in Korean, for the user.
std::optional<std::string> FromQString(const QString& text, QString* error = nullptr);

// Encodes text that the program made itself (paths, numbers); characters CP949 cannot hold become
// '?'. Never use this for what a user typed.
std::string FromQStringLossy(const QString& text);

// Settings texts (INI files stay CP949 for the Windows program). A text CP949 holds is stored as
// its CP949 bytes, unchanged. In a text it cannot hold (a folder "/home/josé"), each such
// character is written as a reference "&#xE9;" (and '&' as "&#x26;"), so the text reads back
// exactly, never with '?'. Reading decodes references only in a text holding at least one
// reference to a character CP949 lacks; every other text reads as its plain CP949 bytes.
std::string ToSettingText(const QString& text);
QString FromSettingText(std::string_view bytes);

// True for the first byte of a two-byte CP949 character.
constexpr bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

// The longest prefix of `bytes` of at most `max_bytes` bytes that does not split a character,
// judged from the start of the text. A NUL byte ends the text, as in a fixed field.
std::string_view CutToBytes(std::string_view bytes, std::size_t max_bytes);

}  // namespace cp949
