#include "recorder/time_text.h"

QString TimeToString(long long ms) {
  if (ms < 0) ms = 0;
  const long long millis = ms % 1000;
  const long long total_seconds = ms / 1000;
  const long long seconds = total_seconds % 60;
  const long long total_minutes = total_seconds / 60;
  if (total_minutes < 60) {
    return QString::asprintf("%lld:%02lld.%03lld", total_minutes, seconds, millis);
  }
  return QString::asprintf("%lld:%02lld:%02lld.%03lld", total_minutes / 60, total_minutes % 60, seconds,
                           millis);
}
