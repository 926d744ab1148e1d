/*
 * Builds the SQL expression that removes blanks, "-", ")", "(" and "." from TELNO, qualified by
 * the alias when one is given.
 */
#include "db/telno_digits.h"

std::string TelnoDigitsSql(std::string_view alias) {
  std::string column = alias.empty() ? std::string("TELNO") : std::string(alias) + ".TELNO";
  return "REPLACE(REPLACE(REPLACE(REPLACE(REPLACE(" + column + ", ' ', ''), '-', ''), ')', ''), '(', ''), '.', '')";
}
