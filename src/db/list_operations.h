#pragma once
// Filling combo boxes from the database and counting rows, on the connection given.
//
//   QStringList groups;  FillItemList(database, groups, 1, QString());   combo->addItems(groups);
//   int n = CountRows(database, "MEMBER", "WHERE NAME = :NAME", {{"NAME", name_bytes}});
//
// Entries come back as QString (converted from CP949). Table and column names must be plain SQL
// names (letters, digits, "_", "$"); anything else raises db::DbError. The Fill operations let
// query errors reach the caller; CountRows returns 0 on any failure.

#include "db/shared_statements.h"  // SqlParams

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

// Clears `target`, adds `first_entry` when given (a null QString is "not given"; an empty one
// adds the empty line that stands for "no value"), then the column of every row of
// select + condition (when not empty) + order (when not empty).
void FillListFromQuery(db::Database& database, std::string_view select, std::string_view condition,
                       std::string_view order, const QString& first_entry, QStringList& target,
                       std::string_view column, const SqlParams& params = {});

// " SELECT DISTINCT * FROM items  WHERE itemoid = <kind>  ORDER BY sortno", column DOC.
void FillItemList(db::Database& database, QStringList& target, int kind, const QString& first_entry);

// "SELECT DISTINCT <column> FROM <table> ORDER BY <column>".
void FillDistinctList(db::Database& database, std::string_view table, std::string_view column, QStringList& target,
                      const QString& first_entry);

// "SELECT count(*) as reccount FROM <table> " + condition; 0 on failure.
int CountRows(db::Database& database, std::string_view table, std::string_view condition = {},
              const SqlParams& params = {});
