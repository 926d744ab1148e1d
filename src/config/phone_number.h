#pragma once
// The stored form of a Korean phone number: area code right-aligned, ")", exchange group, "-",
// four-digit line group, e.g. "010)1234-5678" or "  02)1234-5678". The call editor and the
// customer list apply it when the user leaves a phone field, the recorder to numbers read from the
// line; nothing else formats numbers.

#include <QString>

#include <string>
#include <string_view>

// Picks the digits out of what the user typed and lays them out. `text` is CP949 bytes; the
// positions that decide where a double blank ends the number are byte positions, as in the
// stored field. The result is ASCII.
std::string FormatPhoneNumber(std::string_view text);
QString FormatPhoneNumber(const QString& text);
inline std::string FormatPhoneNumber(const char* text) { return FormatPhoneNumber(std::string_view(text)); }

// Splits `digits` into area, middle and last four and lays them out with the area right-aligned
// in `area_width` (3 or 4) characters. Digit strings that fit no layout come back unchanged.
std::string LayoutPhoneDigits(std::string_view digits, int area_width);
