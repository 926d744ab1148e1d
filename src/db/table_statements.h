#pragma once
// The full statements of the datasets on the call table VESPERMALLOW, the customer table MEMBER
// and the pick-list table ITEMS: select all columns in table order, insert all, update all
// (OID included), delete and refresh the row that was read: by its Firebird record handle
// (RDB$DB_KEY, selected as the hidden column DB_KEY and returned by the insert) together with its
// old identifier, so rows that share an identifier are still changed one at a time.
//
//   db::DataSet ds(database);
//   ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME >= :FROM", "ORDER BY STIME DESC");
//   ds.SetParam("FROM", from_text);  ds.Open();
//
// ApplyTableStatements also sets the field defaults of the table (RECFILESIZE "0").

#include <string>
#include <string_view>
#include <vector>

namespace db {
class DataSet;
}

// The hidden column of every keyed select: the row's record handle (8 bytes).
inline constexpr const char* kRowKeyField = "DB_KEY";

struct TableStatements {
  std::string table;
  std::string columns;  // "OID, INOUT, ..." in table order
  std::string select;   // "SELECT <columns> FROM <table>"
  std::string keyed_select;  // "SELECT <columns>, RDB$DB_KEY AS DB_KEY FROM <table>"
  std::string insert;
  std::string update;
  std::string remove;
  std::string refresh;
};

const TableStatements& CallTableStatements();    // VESPERMALLOW
const TableStatements& MemberTableStatements();  // MEMBER
const TableStatements& ItemTableStatements();    // ITEMS (rows identified by OID and ITEMOID)

// The recent-call list's select, as lines: the newest `limit` calls, newest first, keyed.
std::vector<std::string> RecentCallsSelect(int limit);

// Sets every statement of `ds`; the select text is the table's keyed select followed by the condition
// and order lines when they are not empty; the table's field defaults are set too, and DB_KEY is
// hidden from grids. A dataset given another select must select DB_KEY too to change rows.
void ApplyTableStatements(db::DataSet& ds, const TableStatements& statements, std::string_view condition = {},
                          std::string_view order = {});
