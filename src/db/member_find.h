#pragma once
// Finding the customer of a call in MEMBER on a given connection: by a phone prefix, an exact
// name, or both; the newest customer (highest OID) wins. Values travel as parameters. The call
// record editor uses it through FindMember (calllog/member_lookup.h), the recorder for numbers
// read from the line.

#include "db/member_pick.h"

#include <optional>
#include <string_view>

namespace db {
class Database;
}

// Phone prefix and name are CP949 bytes; an empty one is not used. With neither, no query runs.
// The phone is matched by its digits alone, whatever way it was typed or stored ("  02)123-4567",
// "02-123-4567", "021234567"), through the index on the stored numbers' digits
// (TelnoDigitsSql, telno_digits.h). nullopt when nothing matches or the query fails.

std::optional<MemberPick> FindMemberIn(db::Database& database, std::string_view phone_prefix, std::string_view name);
