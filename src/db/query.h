#pragma once
// A direct statement with ":NAME" parameters, run in a transaction of its own choosing (the
// connection's update transaction unless told otherwise).
//
//   db::Query q(fdb);                     // uses fdb.DefaultUpdateTransaction()
//   q.SetSQL("UPDATE MEMBER SET NAME = :NAME WHERE OID = :OID");
//   q.SetParam("NAME", name_bytes); q.SetParam("OID", oid);
//   q.Exec();                             // starts the transaction if needed, commits after
//
// A SELECT run through Exec leaves its rows readable with Eof / Next / FieldByName.
// Errors raise db::DbError; the transaction is rolled back when auto-commit is on.

#include "db/database.h"
#include "db/value.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class Query {
 public:
  explicit Query(Database& database);
  Query(Database& database, Transaction& transaction);
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  void SetSQL(std::string text);
  void SetSQL(const std::vector<std::string>& lines);  // joined with line breaks
  void SetParam(std::string_view name, Value value);
  void ClearParams();

  // On by default: commit after executing. The transaction is started when needed.
  void SetAutoCommit(bool on);

  void Exec();
  int RowsAffected() const;  // for INSERT / UPDATE / DELETE

  // The rows of a SELECT (fetched one at a time).
  bool Eof() const;
  void Next();
  Value FieldByName(std::string_view name) const;
  Value FieldAt(int index) const;
  int FieldCount() const;
  void Close();  // releases the cursor and statement

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace db
