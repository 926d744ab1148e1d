#include "db/record_id.h"

#include <cstdio>

std::string MakeRecordId(int counter, const QDateTime& now) {
  const int sequence = ((counter % 1000000) + 1000000) % 1000000;
  const std::string stamp = now.toString(QStringLiteral("yyMMdd:HHmmss")).toStdString();
  char text[32];
  std::snprintf(text, sizeof text, "%s:%06d", stamp.c_str(), sequence);
  return text;
}
