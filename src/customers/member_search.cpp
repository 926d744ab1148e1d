/*
 * Turns what the user typed into the customer list's search condition with bound parameters, and
 * counts and numbers duplicate customer names; typed text reaches SQL only as parameters.
 */
#include "customers/member_search.h"

#include "config/cp949.h"
#include "db/list_operations.h"

namespace {

// LIKE pattern that finds the text anywhere, with its own "%", "_" and "\" taken literally.
// ("\" and the wildcards are never the second byte of a CP949 character.)
std::string ContainsPattern(const std::string& text) {
  // For example "5%_a" becomes "%5\%\_a%", which the ESCAPE '\' clause matches literally anywhere
  // in the field.
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  pattern += '%';
  return pattern;
}

}  // namespace

MemberSearch BuildMemberSearch(const QString& name_or_office, const QString& group) {
  MemberSearch search;
  std::vector<std::string> parts;
  const QString name = name_or_office.trimmed();
  if (!name.isEmpty()) {
    const auto bytes = cp949::FromQString(name);
    if (!bytes) {
      // A name CP949 cannot hold yields a condition matching no row, so the list comes back empty.
      search.condition = "WHERE 1 = 0";
      return search;
    }
    parts.push_back("(NAME LIKE :PATTERN ESCAPE '\\' OR OFFICE LIKE :PATTERN ESCAPE '\\')");
    search.params.emplace_back("PATTERN", db::Value(ContainsPattern(*bytes)));
  }
  if (!group.isEmpty()) {
    const auto bytes = cp949::FromQString(group);
    if (!bytes) {
      search.condition = "WHERE 1 = 0";
      // The name pattern may already be in params; clearing them leaves no parameter without its
      // placeholder.
      search.params.clear();
      return search;
    }
    parts.push_back("GROUP1 = :GROUP1");
    search.params.emplace_back("GROUP1", db::Value(*bytes));
  }
  // With both texts the result reads "WHERE (NAME ...) AND GROUP1 = :GROUP1"; with neither, the
  // condition stays empty.
  for (std::size_t i = 0; i < parts.size(); ++i) search.condition += (i == 0 ? "WHERE " : " AND ") + parts[i];
  return search;
}

int CountNameDuplicates(db::Database& database, std::string_view name) {
  return CountRows(database, "MEMBER", "WHERE NAME = :NAME OR NAME STARTING WITH :PREFIX",
                   {{"NAME", db::Value(name)}, {"PREFIX", db::Value(std::string(name) + "(")}});
}

std::string NumberedName(std::string_view name, int count) {
  if (count <= 0) return std::string(name);
  return std::string(name) + "(" + std::to_string(count) + ")";
}
