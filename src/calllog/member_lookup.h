#pragma once
// Finding the customer of a call in MEMBER on the data module's connection (opened first when it
// is not): by a phone prefix, an exact name, or both; the newest customer (highest OID) wins.
// Values travel as parameters.

#include "db/member_pick.h"

#include <optional>
#include <string_view>

class TDm;

// Phone prefix and name are CP949 bytes; an empty one is not used. With neither, no query runs.
// nullopt when nothing matches or the query fails.
std::optional<MemberPick> FindMember(TDm& dm, std::string_view phone_prefix, std::string_view name);
