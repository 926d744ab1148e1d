#pragma once
// The full statements of the datasets on the call table VESPERMALLOW, the customer table MEMBER
// and the pick-list table ITEMS: select all columns in table order, insert all, update all
// (OID included) by the old identifier, delete and refresh by it.
//
//   db::DataSet ds(Dm().fdbTel);
//   ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME >= :FROM", "ORDER BY STIME DESC");
//   ds.SetParam("FROM", from_text);  ds.Open();
//
// ApplyTableStatements also sets the field defaults of the table (RECFILESIZE "0").

#include <string>
#include <string_view>

namespace db {
class DataSet;
}

struct TableStatements {
  std::string table;
  std::string columns;  // "OID, INOUT, ..." in table order
  std::string select;   // "SELECT <columns> FROM <table>"
  std::string insert;
  std::string update;
  std::string remove;
  std::string refresh;
};

const TableStatements& CallTableStatements();    // VESPERMALLOW
const TableStatements& MemberTableStatements();  // MEMBER
const TableStatements& ItemTableStatements();    // ITEMS (rows identified by OID and ITEMOID)

// Sets every statement of `ds`; the select text is the table's select followed by the condition
// and order lines when they are not empty; the table's field defaults are set too.
void ApplyTableStatements(db::DataSet& ds, const TableStatements& statements, std::string_view condition = {},
                          std::string_view order = {});
