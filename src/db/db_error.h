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

// A dataset's update or delete reached no row: the row it was read as is no longer there (another
// desk deleted or changed it, or a restore gave every row a new record handle). Nothing changed.
class RowNotFound : public DbError {
 public:
  RowNotFound() : DbError("the row was changed or deleted elsewhere; nothing was changed") {}
};

}  // namespace db
