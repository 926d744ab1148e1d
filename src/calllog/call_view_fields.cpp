#include "calllog/call_view_fields.h"

#include "db/dataset.h"

#include <QDateTime>

#include <cstdlib>

namespace {
const QString kNoTimes = QStringLiteral("  :  ");


// "yyyy-mm-dd hh:nn:ss" as seconds since the start of the Julian day count. Read by hand: this
// runs for every row the grid fetches, and a full date-time parse with time zones costs more
// than the rest of the row.
bool ParseStamp(std::string_view text, long long* seconds) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
    return false;
  auto number = [&](std::size_t at, std::size_t width, int* out) {
    int value = 0;
    for (std::size_t i = at; i < at + width; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    *out = value;
    return true;
  };
  int y, mo, d, h, mi, se;
  if (!number(0, 4, &y) || !number(5, 2, &mo) || !number(8, 2, &d) || !number(11, 2, &h) || !number(14, 2, &mi) ||
      !number(17, 2, &se))
    return false;
  const QDate date(y, mo, d);
  if (!date.isValid() || !QTime::isValid(h, mi, se)) return false;
  *seconds = date.toJulianDay() * 86400LL + h * 3600LL + mi * 60LL + se;
  return true;
}
}  // namespace

CallViewFields ComputeCallViewFields(std::string_view stime, std::string_view etime, std::int64_t recfilesize) {
  CallViewFields v{kNoTimes, 0};
  if (stime.empty() || etime.empty()) return v;
  long long start = 0, end = 0;
  if (!ParseStamp(stime, &start) || !ParseStamp(etime, &end)) return v;
  // Whole seconds between the two stamps; a day-count difference in floating point could lose one.
  const long long seconds = std::llabs(end - start);
  v.times = QStringLiteral("%1:%2").arg((seconds / 60) % 60, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10, QLatin1Char('0'));
  v.size_kb = recfilesize >= 0 ? recfilesize / 1024 : -((-recfilesize + 1023) / 1024);
  return v;
}

void AddCallViewFields(db::DataSet& ds) {
  ds.AddCalculatedField("VIEWTIMES", db::Field::Type::Text);
  ds.AddCalculatedField("VIEWSIZEKB", db::Field::Type::Integer);
  ds.OnCalcFields = [](db::DataSet& d) {
    const CallViewFields v = ComputeCallViewFields(d.FieldByName("STIME").AsString(), d.FieldByName("ETIME").AsString(),
                                                   d.FieldByName("RECFILESIZE").AsInteger());
    d.FieldByName("VIEWTIMES").SetAsString(v.times.toStdString());
    d.FieldByName("VIEWSIZEKB").SetAsInteger(v.size_kb);
  };
}
