/*
 * Nothing runs without a prefix or a name. A failed connection, or one that throws, gives nullopt
 * instead of an error.
 */
#include "calllog/member_lookup.h"

#include "db/data_module.h"
#include "db/db_error.h"
#include "db/member_find.h"

std::optional<MemberPick> FindMember(TDm& dm, std::string_view phone_prefix, std::string_view name) {
  if (phone_prefix.empty() && name.empty()) return std::nullopt;
  try {
    if (!dm.ConnectDatabase()) return std::nullopt;
  } catch (const db::DbError&) {
    return std::nullopt;
  }
  return FindMemberIn(dm.fdbTel, phone_prefix, name);
}
