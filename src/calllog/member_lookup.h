#pragma once
// Finding the customer of a call in MEMBER: by a phone prefix, an exact name, or both; the newest
// customer (highest OID) wins. Values travel as parameters.

#include "db/member_pick.h"

#include <optional>
#include <string_view>

// Phone prefix and name are CP949 bytes; an empty one is not used. With neither, no query runs.
// nullopt when nothing matches or the query fails.
std::optional<MemberPick> FindMember(std::string_view phone_prefix, std::string_view name);
