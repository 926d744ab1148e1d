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
// nullopt when nothing matches or the query fails.
std::optional<MemberPick> FindMemberIn(db::Database& database, std::string_view phone_prefix, std::string_view name);
