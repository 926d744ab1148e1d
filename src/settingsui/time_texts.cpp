/*
 * Builds the choices of the three time lists, turns stored values into their texts, and reads
 * typed text back through one hand-written scanner. The scanner is shared by the decimal and the
 * whole-number readers, and the range checks then test the number that was read.
 */
#include "settingsui/time_texts.h"

#include <cmath>
#include <limits>

namespace time_texts {

QStringList StartTimeChoices() {
  QStringList list{QStringLiteral("0")};
  for (int tenth = 1; tenth <= 9; ++tenth) list << QStringLiteral("0.%1").arg(tenth);
  // The start list holds 30 entries: "0", nine tenths, then twenty whole seconds written with one
  // decimal.
  for (int second = 1; second <= 20; ++second) list << QStringLiteral("%1.0").arg(second);
  return list;
}

QStringList EndTimeChoices() {
  QStringList list;
  for (int second = 2; second <= 20; ++second) list << QString::number(second);
  return list;
}

QStringList StopTimeChoices() {
  return {QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"),
          QStringLiteral("60"), QStringLiteral("90"), QStringLiteral("120")};
}

// The width of 5 pads short values, so trimming removes the leading blanks: 2.5 gives "  2.5",
// then "2.5".
QString StartTimeText(float seconds) { return QString::asprintf("%5.1f", static_cast<double>(seconds)).trimmed(); }

QString EndTimeText(float seconds) { return QString::number(static_cast<double>(seconds), 'g', 15); }

QString StopTimeText(int minutes) { return QString::number(minutes); }

namespace {

// The leading "[sign]digits[.digits]" after blanks, or empty when the text does not begin with a
// number. Written out by hand: strtod would also take "inf", "nan" and hexadecimal.
QString LeadingNumberText(const QString& text, bool fraction) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && text[i].isSpace()) ++i;
  const int begin = i;
  // The sign stays in the returned text but is not counted as a digit, so "-" alone or "-abc"
  // yields empty.
  if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
  int digits = 0;
  while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i, ++digits;
  // When fraction is off, the scan stops at the point: "40.9" gives "40".
  if (fraction && i < n && text[i] == QLatin1Char('.')) {
    ++i;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) ++i, ++digits;
  }
  // A lone "." has no digits and gives empty, while ".5" counts one digit and gives ".5".
  return digits > 0 ? text.mid(begin, i - begin) : QString();
}

}  // namespace

double LeadingNumber(const QString& text) {
  const QString number = LeadingNumberText(text, true);
  if (number.isEmpty()) return 0;
  bool ok = false;
  const double value = number.toDouble(&ok);
  return ok ? value : 0;
}

int LeadingInteger(const QString& text) {
  const QString number = LeadingNumberText(text, false);
  if (number.isEmpty()) return 0;
  bool ok = false;
  const long long value = number.toLongLong(&ok);
  // The scanner passed only a sign and digits, so a failure here comes from a digit run too long
  // for long long, and the sign picks which int end is returned.
  if (!ok) return number.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
  if (value > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (value < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

std::optional<QString> CheckSeconds(const QString& field, double seconds) {
  // The check is written as an in-range test, so NaN fails both comparisons and gets the message.
  if (seconds >= 0 && seconds <= kMaxSeconds) return std::nullopt;
  return QStringLiteral("%1 값이 올바르지 않습니다.\n0 부터 %2 초 사이의 값을 입력해 주세요.").arg(field).arg(kMaxSeconds);
}

std::optional<QString> CheckMinutes(const QString& field, int minutes) {
  if (minutes >= 0 && minutes <= kMaxMinutes) return std::nullopt;
  return QStringLiteral("%1 값이 올바르지 않습니다.\n0 부터 %2 분 사이의 값을 입력해 주세요.").arg(field).arg(kMaxMinutes);
}

}  // namespace time_texts
