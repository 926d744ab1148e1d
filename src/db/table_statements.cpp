/*
 * Builds, once per table and kept in a function-local static, the SQL texts a dataset needs to
 * read and change rows of VESPERMALLOW, MEMBER and ITEMS. Make derives each statement from the
 * column list and a key condition. ApplyTableStatements gives them to a db::DataSet together with
 * optional condition and order lines. RecentCallsSelect reuses the call table's columns for a
 * bounded list, newest first.
 */
#include "db/table_statements.h"

#include "db/dataset.h"

#include <sstream>
#include <vector>

namespace {

// Example: Join({"A","B"}, ", ", ":") gives ":A, :B"; the prefix goes before every item, the
// separator only between items.
std::string Join(const std::vector<std::string>& items, const std::string& separator, const std::string& prefix = {}) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) text += separator;
    text += prefix + items[i];
  }
  return text;
}

TableStatements Make(const std::string& table, const std::vector<std::string>& columns, const std::string& key) {
  TableStatements s;
  s.table = table;
  s.columns = Join(columns, ", ");
  s.select = "SELECT " + s.columns + " FROM " + table;
  s.keyed_select = "SELECT " + s.columns + ", RDB$DB_KEY AS " + kRowKeyField + " FROM " + table;
  // The row's own handle first: older data may hold several rows with the same identifier, and a
  // change must reach only the row that was read. The identifier guards against a handle reused
  // after the row was deleted and its space collected.
  const std::string where = std::string(" WHERE RDB$DB_KEY = :OLD_") + kRowKeyField + " AND " + key;
  s.insert = "INSERT INTO " + table + " (" + s.columns + ") VALUES (" + Join(columns, ", ", ":") +
             ") RETURNING RDB$DB_KEY";
  std::vector<std::string> sets;
  // Every column is set, the identifier included, each from the parameter of its own name.
  for (const auto& c : columns) sets.push_back(c + " = :" + c);
  s.update = "UPDATE " + table + " SET " + Join(sets, ", ") + where;
  s.remove = "DELETE FROM " + table + where;
  s.refresh = s.keyed_select + where;
  return s;
}

}  // namespace

std::vector<std::string> RecentCallsSelect(int limit) {
  // The limit is written into the text rather than bound: with 50, the first line begins "SELECT
  // first 50 OID, ...".
  return {"SELECT first " + std::to_string(limit) + " " + CallTableStatements().columns + ", RDB$DB_KEY AS " +
              kRowKeyField + " FROM " + CallTableStatements().table + " ",
          "ORDER BY oid desc "};
}

const TableStatements& CallTableStatements() {
  static const TableStatements s =
      Make("VESPERMALLOW",
           {"OID", "INOUT", "STATE", "TELNO", "STIME", "ETIME", "TIMES", "RECFILE", "RECFILESIZE", "NAME", "OFFICE",
            "GROUP1", "BIGO1", "BIGO2", "BIGO3", "MEMO1", "MEMO2"},
           "OID = :OLD_OID");
  return s;
}

const TableStatements& MemberTableStatements() {
  static const TableStatements s =
      Make("MEMBER",
           {"OID", "NAME", "OFFICE", "BRANCH", "DUTY", "GROUP1", "TELNO", "ZIPCODE", "ADDR", "BIGO1", "BIGO2", "BIGO3",
            "MEMO1"},
           "OID = :OLD_OID");
  return s;
}

const TableStatements& ItemTableStatements() {
  static const TableStatements s =
      Make("ITEMS", {"OID", "OFFICEID", "USERID", "ITEMOID", "DOC", "SORTNO"}, "OID = :OLD_OID AND ITEMOID = :OLD_ITEMOID");
  return s;
}

void ApplyTableStatements(db::DataSet& ds, const TableStatements& statements, std::string_view condition,
                          std::string_view order) {
  std::vector<std::string> lines = {statements.keyed_select};
  if (!condition.empty()) lines.emplace_back(condition);
  if (!order.empty()) lines.emplace_back(order);
  ds.SetSelectSQL(lines);
  ds.SetInsertSQL(statements.insert);
  ds.SetUpdateSQL(statements.update);
  ds.SetDeleteSQL(statements.remove);
  ds.SetRefreshSQL(statements.refresh);
  ds.SetFieldHidden(kRowKeyField);
  // The call table is the only one with a default, and it is picked by its table name.
  if (statements.table == "VESPERMALLOW") ds.SetFieldDefault("RECFILESIZE", db::Value(std::string("0")));
}
