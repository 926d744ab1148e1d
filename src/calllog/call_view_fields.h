#pragma once
// The two display-only fields of the call history grid: the call's length as "nn:ss" (whole hours
// dropped) and the recording's size in whole kilobytes.

#include <QString>

#include <cstdint>
#include <string_view>

namespace db {
class DataSet;
}

struct CallViewFields {
  QString times;           // "nn:ss", or "  :  " when a time is missing or unreadable
  std::int64_t size_kb = 0;  // RECFILESIZE / 1024, rounded down; 0 with "  :  "
};

CallViewFields ComputeCallViewFields(std::string_view stime, std::string_view etime, std::int64_t recfilesize);

// Declares VIEWTIMES (text) and VIEWSIZEKB (integer) on a dataset of the call table, before it
// opens, and fills them for every row it fetches.
void AddCallViewFields(db::DataSet& ds);
