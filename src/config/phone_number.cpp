#include "config/phone_number.h"

#include "config/cp949.h"

namespace {

constexpr std::size_t kMaxDigits = 15;
// A double blank ends the number only from here on, so that blanks padding the area column of an
// already formatted number do not.
constexpr std::size_t kFirstEndingBlank = 9;

std::string RightAligned(std::string_view value, std::size_t width) {
  std::string out;
  if (value.size() < width) out.assign(width - value.size(), ' ');
  out.append(value);
  return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::string LayoutPhoneDigits(std::string_view digits, int area_width) {
  const std::size_t n = digits.size();
  if (n < 5 || (area_width == 3 && n > 11) || (area_width != 3 && n > 12)) return std::string(digits);

  const std::string_view last = digits.substr(n - 4);
  const std::string_view rest = digits.substr(0, n - 4);
  std::string_view area;
  std::string_view middle;
  if (StartsWith(rest, "01")) {
    area = rest.substr(0, 3);
    middle = rest.substr(area.size());
  } else if (StartsWith(rest, "02")) {
    area = rest.substr(0, 2);
    middle = rest.substr(2);
  } else if (rest.size() <= 4) {
    middle = rest;
  } else if (rest.size() == 5) {
    area = rest.substr(0, 1);
    middle = rest.substr(1);
  } else if (rest.size() <= 7) {
    area = rest.substr(0, 3);
    middle = rest.substr(3);
  } else {
    area = rest.substr(0, 4);
    middle = rest.substr(4);
  }

  std::string out = RightAligned(area, area_width == 3 ? 3 : 4);
  out += area.empty() ? ' ' : ')';
  out += RightAligned(middle, 4);
  out += middle.empty() ? ' ' : '-';
  out += RightAligned(last, 4);
  return out;
}

std::string FormatPhoneNumber(std::string_view text) {
  std::string digits;
  std::size_t blanks_from = 0;  // where the run of blanks ending at the current one began
  for (std::size_t i = 0; i < text.size() && digits.size() < kMaxDigits; ++i) {
    const char c = text[i];
    if (c == '.' || c == ',') break;
    if (c == ' ') {
      if (i == 0 || text[i - 1] != ' ') blanks_from = i;
      // Only a run that begins at a blank this far on ends the number: the run inside a laid-out
      // number (the six-digit Seoul form "  02)     1234" has one from position 5 to 9) does not,
      // so a formatted number formats to itself.
      if (i >= kFirstEndingBlank && blanks_from + 1 >= kFirstEndingBlank && blanks_from < i) break;
    }
    if (c >= '0' && c <= '9') digits += c;
  }
  return LayoutPhoneDigits(digits, StartsWith(digits, "01") ? 3 : 4);
}

QString FormatPhoneNumber(const QString& text) {
  // Characters CP949 lacks become '?', which is skipped like any other non-digit.
  return QString::fromLatin1(FormatPhoneNumber(cp949::FromQStringLossy(text)));
}
