#pragma once
// Small operations several windows share.

#include "config/date_time.h"  // DaysBefore, DateTimeDifference
#include "db/database.h"
#include "db/value.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using SqlParams = std::vector<std::pair<std::string, db::Value>>;

// The digits of the first `length` bytes (0 or less: all; never more than 126), stopping at NUL.
std::string DigitsOnly(std::string_view text, int length = 0);

// The folder, a separator and the file-name part of `file` (its own folders dropped).
// The result is not cut: a recordings folder may be up to 254 characters long.
QString RecordingFilePath(const QString& folder, const QString& file);
