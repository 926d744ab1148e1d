#pragma once
// The digits of a stored phone number (the TELNO column of MEMBER or VESPERMALLOW) as SQL: blanks
// and the separators ") - ( ." taken out, so "  02)123-4567", "02-123-4567" and "021234567" are one
// number. Lookups by number compare it, and the expression indexes MEMBER_TELNO_DIGITS and
// VESPERMALLOW_TELNO_DIGITS are made of it (schema.sql, schema_upgrade.cpp): the engine uses such
// an index only for this very expression, so nothing else may spell it out.

#include <string>
#include <string_view>

// `alias`: the table's name or alias in the statement ("m" gives m.TELNO); empty for a bare TELNO.
std::string TelnoDigitsSql(std::string_view alias = {});
