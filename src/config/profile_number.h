#pragma once
// Number texts of the settings files, as the Windows program wrote and read them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Decimal, or hexadecimal after "0x", "0X" or "$" (an optional sign may stand first). Hexadecimal
// takes up to 32 bits and wraps into the signed range ("$FFFFFFFF" is -1); decimal outside the
// signed 32-bit range is not a number.
std::optional<std::int32_t> ParseProfileInteger(std::string_view text);

// A decimal number with optional fraction and exponent; "inf", "nan" and hexadecimal forms are not
// numbers.
std::optional<double> ParseProfileFloat(std::string_view text);

// Up to 15 significant digits, shortest form: 0.1f widened gives "0.100000001490116", 7 gives "7",
// 1e-7 gives "1E-7".
std::string FormatProfileFloat(double value);
