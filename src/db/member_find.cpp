/*
 * Builds a MEMBER query from whichever of phone digits and name are given, runs it newest-OID
 * first, and copies the first row into a MemberPick. The query is built by ApplyTableStatements.
 */
#include "db/member_find.h"

#include "db/dataset.h"
#include "db/db_error.h"
#include "db/table_statements.h"
#include "db/telno_digits.h"

#include <string>

std::optional<MemberPick> FindMemberIn(db::Database& database, std::string_view phone_prefix, std::string_view name) {
  std::string digits;
  // Keeps only the digits of the prefix. For example, "02)123-4" becomes "021234", which is then
  // matched with STARTING WITH.
  for (const char c : phone_prefix)
    if (c >= '0' && c <= '9') digits += c;
  if (digits.empty() && name.empty()) return std::nullopt;
  std::string condition;
  if (!name.empty()) condition = "WHERE NAME = :MNAME";
  // With both given, the condition is "WHERE NAME = :MNAME AND <digits expression> STARTING WITH
  // :MTEL".
  if (!digits.empty())
    condition += std::string(condition.empty() ? "WHERE " : " AND ") + TelnoDigitsSql() + " STARTING WITH :MTEL";
  try {
    db::DataSet ds(database);
    ApplyTableStatements(ds, MemberTableStatements(), condition, "ORDER BY OID DESC");
    if (!name.empty()) ds.SetParam("MNAME", db::Value(name));
    if (!digits.empty()) ds.SetParam("MTEL", db::Value(digits));
    ds.Open();
    // Only the first row is read, which under ORDER BY OID DESC is the highest OID.
    if (ds.IsEmpty()) return std::nullopt;
    MemberPick pick;
    pick.OID = ds.FieldByName("OID").AsString();
    pick.TELNO = ds.FieldByName("TELNO").AsString();
    pick.NAME = ds.FieldByName("NAME").AsString();
    pick.OFFICE = ds.FieldByName("OFFICE").AsString();
    pick.GROUP1 = ds.FieldByName("GROUP1").AsString();
    return pick;
  } catch (const db::DbError&) {
    return std::nullopt;
  }
}
