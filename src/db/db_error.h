#pragma once
// The one error type of the data-access layer. Every failure of the Firebird client (a refused
// login, an SQL error, a lost connection) and every misuse (posting a dataset that is not being
// edited, an unknown field name) is raised as db::DbError; callers that must stay quiet catch it.

#include <stdexcept>
#include <string>

namespace db {

class DbError : public std::runtime_error {
 public:
  explicit DbError(const std::string& message, int sql_code = 0, long gds_code = 0)
      : std::runtime_error(message), sql_code_(sql_code), gds_code_(gds_code) {}
  int SqlCode() const { return sql_code_; }  // Firebird SQLCODE, 0 when not from the server
  long GdsCode() const { return gds_code_; }  // first isc_ error code, 0 when not from the server

 private:
  int sql_code_;
  long gds_code_;
};

}  // namespace db
