#pragma once
// The one error type of the data-access layer. Every failure of the Firebird client (a refused
// login, an SQL error, a lost connection) and every misuse (posting a dataset that is not being
// edited, an unknown field name) is raised as db::DbError; callers that must stay quiet catch it.

#include <stdexcept>
#include <string>

namespace db {

class DbError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace db
