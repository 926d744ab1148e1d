#include "db/table_statements.h"

#include "db/dataset.h"

#include <sstream>
#include <vector>

namespace {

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
  s.insert = "INSERT INTO " + table + " (" + s.columns + ") VALUES (" + Join(columns, ", ", ":") + ")";
  std::vector<std::string> sets;
  for (const auto& c : columns) sets.push_back(c + " = :" + c);
  s.update = "UPDATE " + table + " SET " + Join(sets, ", ") + " WHERE " + key;
  s.remove = "DELETE FROM " + table + " WHERE " + key;
  s.refresh = s.select + " WHERE " + key;
  return s;
}

}  // namespace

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
  std::vector<std::string> lines = {statements.select};
  if (!condition.empty()) lines.emplace_back(condition);
  if (!order.empty()) lines.emplace_back(order);
  ds.SetSelectSQL(lines);
  ds.SetInsertSQL(statements.insert);
  ds.SetUpdateSQL(statements.update);
  ds.SetDeleteSQL(statements.remove);
  ds.SetRefreshSQL(statements.refresh);
  if (statements.table == "VESPERMALLOW") ds.SetFieldDefault("RECFILESIZE", db::Value(std::string("0")));
}
