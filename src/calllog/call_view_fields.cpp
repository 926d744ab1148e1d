#include "calllog/call_view_fields.h"

#include "db/dataset.h"

#include <QDateTime>

#include <cstdlib>

namespace {
const QString kNoTimes = QStringLiteral("  :  ");

bool ParseStamp(std::string_view text, QDateTime* out) {
  *out = QDateTime::fromString(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                               QStringLiteral("yyyy-MM-dd HH:mm:ss"));
  return out->isValid();
}
}  // namespace

CallViewFields ComputeCallViewFields(std::string_view stime, std::string_view etime, std::int64_t recfilesize) {
  CallViewFields v{kNoTimes, 0};
  if (stime.empty() || etime.empty()) return v;
  QDateTime start, end;
  if (!ParseStamp(stime, &start) || !ParseStamp(etime, &end)) return v;
  // Whole seconds between the two stamps; a day-count difference in floating point could lose one.
  const long long seconds = std::llabs(start.secsTo(end));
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
