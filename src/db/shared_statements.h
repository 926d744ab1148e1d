#pragma once
// Small operations several windows share.
//
//   ExecUpdate(Dm().fdbTel, "VESPERMALLOW", "WHERE recfile = '<program-made name>' ",
//              "SET etime = '...', recfilesize = 1234 ");
// ExecUpdate pastes its clauses into the SQL text: pass only text the program made itself (file
// names, times, numbers), never what a user typed. For user values use ExecUpdateWithParams.

#include "config/date_time.h"  // DaysBefore, DateTimeDifference
#include "db/database.h"
#include "db/value.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

using SqlParams = std::vector<std::pair<std::string, db::Value>>;

// "UPDATE <table> " / set clause / condition (left out when empty or beginning with "*"), run in the
// connection's update transaction and committed. True when it ran; errors are swallowed.
bool ExecUpdate(db::Database& database, std::string_view table, std::string_view condition,
                std::string_view set_clause);
// The same with ":NAME" parameters in the clauses.
bool ExecUpdateWithParams(db::Database& database, std::string_view table, std::string_view condition,
                          std::string_view set_clause, const SqlParams& params);

// The digits of the first `length` bytes (0 or less: all; never more than 126), stopping at NUL.
std::string DigitsOnly(std::string_view text, int length = 0);

// The folder, a separator and the file-name part of `file` (its own folders dropped).
// The result is not cut: a recordings folder may be up to 254 characters long.
QString RecordingFilePath(const QString& folder, const QString& file);
