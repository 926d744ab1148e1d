/*
 * Fills a QStringList from one column of a SELECT, which is built as separate lines for select,
 * condition and order, and counts table rows. Table and column names are pasted into the SQL text,
 * so RequireName checks them first. Values go through SqlParams instead.
 */
#include "db/list_operations.h"

#include "config/cp949.h"
#include "db/dataset.h"
#include "db/sql_params.h"

namespace {
void RequireName(std::string_view name) {
  if (!db::IsPlainSqlName(name)) throw db::DbError("not a plain table or column name: " + std::string(name));
}
}  // namespace

void FillListFromQuery(db::Database& database, std::string_view select, std::string_view condition,
                       std::string_view order, const QString& first_entry, QStringList& target,
                       std::string_view column, const SqlParams& params) {
  target.clear();
  if (!first_entry.isNull()) target.append(first_entry);
  db::DataSet ds(database);
  // The condition and order lines are added only when they are non-empty.
  std::vector<std::string> lines = {std::string(select)};
  if (!condition.empty()) lines.emplace_back(condition);
  if (!order.empty()) lines.emplace_back(order);
  ds.SetSelectSQL(lines);
  for (const auto& [name, value] : params) ds.SetParam(name, value);
  ds.SetUniDirectional(true);
  ds.Open();
  // The field is looked up once before the loop and then read on every row. A name not in the
  // result raises before any row is added.
  db::Field& field = ds.FieldByName(column);
  for (; !ds.Eof(); ds.Next()) target.append(cp949::ToQString(field.AsString()));
}

void FillItemList(db::Database& database, QStringList& target, int kind, const QString& first_entry) {
  // The kind is an int turned into digits, so it can go straight into the SQL text.
  FillListFromQuery(database, " SELECT DISTINCT * FROM items ", " WHERE itemoid = " + std::to_string(kind) + " ",
                    " ORDER BY sortno", first_entry, target, "doc");
}

void FillDistinctList(db::Database& database, std::string_view table, std::string_view column, QStringList& target,
                      const QString& first_entry) {
  // Both names become part of the statement text, and the column is also used as the field name to
  // read.
  RequireName(table);
  RequireName(column);
  const std::string c(column);
  FillListFromQuery(database, "SELECT DISTINCT " + c + " FROM " + std::string(table) + " ", {}, "ORDER BY " + c,
                    first_entry, target, column);
}

int CountRows(db::Database& database, std::string_view table, std::string_view condition, const SqlParams& params) {
  // RequireName sits inside the try, so an invalid table name also gives 0 rather than an error.
  try {
    RequireName(table);
    db::DataSet ds(database);
    std::vector<std::string> lines = {"SELECT count(*) as reccount FROM " + std::string(table) + " "};
    if (!condition.empty()) lines.emplace_back(condition);
    ds.SetSelectSQL(lines);
    for (const auto& [name, value] : params) ds.SetParam(name, value);
    ds.Open();
    // The unquoted alias reccount is read as RECCOUNT, since Firebird stores unquoted names in
    // upper case.
    return ds.IsEmpty() ? 0 : static_cast<int>(ds.FieldByName("RECCOUNT").AsInteger());
  } catch (const db::DbError&) {
    return 0;
  }
}
