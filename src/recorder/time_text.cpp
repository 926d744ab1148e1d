/*
 * Turns a millisecond count into clock text, and reads the minutes and seconds back out of such
 * text as four digits for a display.
 */
#include "recorder/time_text.h"

QString TimeToString(long long ms) {
  // Negative counts show as 0:00.000.
  if (ms < 0) ms = 0;
  const long long millis = ms % 1000;
  const long long total_seconds = ms / 1000;
  const long long seconds = total_seconds % 60;
  const long long total_minutes = total_seconds / 60;
  // Example: 3725123 ms gives 3725 s, so 5 seconds, 123 ms and 62 total minutes, which takes the
  // hour form 1:02:05.123.
  if (total_minutes < 60) {
    return QString::asprintf("%lld:%02lld.%03lld", total_minutes, seconds, millis);
  }
  return QString::asprintf("%lld:%02lld:%02lld.%03lld", total_minutes / 60, total_minutes % 60, seconds,
                           millis);
}

QString ClockDigits(const QString& time_text) {
  const int colon = time_text.indexOf(QLatin1Char(':'));
  if (colon < 0) return {};
  const int dot = time_text.indexOf(QLatin1Char('.'), colon + 1);
  if (dot < 0) return {};
  const QString middle = time_text.mid(colon + 1, dot - colon - 1);
  int minutes = time_text.left(colon).toInt();
  int seconds;
  const int second_colon = middle.indexOf(QLatin1Char(':'));
  if (second_colon >= 0) {
    // From an hour on the text is h:mm:ss.mmm: the minutes of the hour, as a watch would show.
    minutes = middle.left(second_colon).toInt();
    seconds = middle.mid(second_colon + 1).toInt();
  } else {
    seconds = middle.toInt();
  }
  // Example: "1:02:05.123" has a second colon, so minutes become 2 and seconds 5, giving "0205"; %
  // 100 keeps each field to two digits.
  return QString::asprintf("%02d%02d", minutes % 100, seconds % 100);
}
