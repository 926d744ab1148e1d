#pragma once
// The SQL pieces of the customer list that take what the user typed: the search condition and
// the duplicate-name numbering. User texts travel only as parameters.
//
//   MemberSearch s = BuildMemberSearch(QString(" 홍 "), QString("거래처"));
//   ApplyTableStatements(ds, MemberTableStatements(), s.condition, "ORDER BY NAME");
//   for (auto& [name, value] : s.params) ds.SetParam(name, value);
//
//   std::string name = NumberedName(typed, CountNameDuplicates(database, typed));  // "홍길동(2)"

#include "db/shared_statements.h"  // SqlParams

#include <QString>

#include <string>
#include <string_view>

struct MemberSearch {
  std::string condition;  // empty, or "WHERE ..."
  SqlParams params;
};

// Name or office containing the trimmed text (when not empty) and the group equal to the group
// text (when not empty), both when both are given. Wildcard characters in the text match
// themselves. Text CP949 cannot hold finds nothing.
MemberSearch BuildMemberSearch(const QString& name_or_office, const QString& group);

// The number of customers named exactly `name` or `name` followed by "(" (0 when the count fails).
int CountNameDuplicates(db::Database& database, std::string_view name);

// "name(count)" when count > 0, otherwise the name unchanged.
std::string NumberedName(std::string_view name, int count);
