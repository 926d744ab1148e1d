#pragma once
// Turns ":NAME" parameters into the positional "?" markers Firebird takes. Quoted texts ('...'
// and, in dialect 1, "..."), comments and "::" are left alone. Names are returned upper-cased,
// in order of appearance (a name used twice appears twice).

#include "db/value.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace db {

// Parameter values by upper-cased name without the colon.
using NamedValues = std::vector<std::pair<std::string, Value>>;

// The lines of a statement as one text, joined with line breaks.
std::string JoinLines(const std::vector<std::string>& lines);

// Sets (or replaces) the value of ":name" / "name", whatever its letter case.
void SetNamedValue(NamedValues& values, std::string_view name, Value value);
// The value of an upper-cased name, or nullptr.
const Value* FindNamedValue(const NamedValues& values, std::string_view upper_name);
// The values of `names` (upper-cased, as ParseNamedParams gives them) in order; NULL for a name
// without a value.
std::vector<Value> ValuesInOrder(const NamedValues& values, const std::vector<std::string>& names);

struct ParsedSql {
  std::string text;                 // with "?" in place of each parameter
  std::vector<std::string> params;  // upper-cased names, one per "?"
};

ParsedSql ParseNamedParams(std::string_view sql);

// True for a plain SQL name (letters, digits, "_", "$", not starting with a digit).
bool IsPlainSqlName(std::string_view name);

std::string UpperAscii(std::string_view text);

// The statements of a script separated by ";" (outside quotes and comments), each trimmed;
// comment-only pieces are dropped. "SET TERM ^ ;" changes the separator as isql does (for
// trigger bodies), and "SET TERM ; ^" changes it back; these lines are not statements.
std::vector<std::string> SplitSqlScript(std::string_view script);

}  // namespace db
