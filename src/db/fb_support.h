#pragma once
// Internal: the Firebird client's OO API wrapped just enough for the dataset and query classes.
// Not for use outside src/db.

#include "db/database.h"
#include "db/value.h"

#include <firebird/Interface.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace db::fb {

Firebird::IMaster* Master();
// Sets the process environment the embedded engine reads (its private lock folder). Master() does
// it too; a program that opens the database on another thread calls it first on its own thread,
// because changing the environment while other threads read it is not safe.
void PrepareEnvironment();
Firebird::IUtil* Util();

// A status vector that turns errors into db::DbError.
class Status {
 public:
  Status();
  // For a call on `database`: the call is watched (Database::Call), and errors that mean the
  // connection is gone mark it as lost.
  explicit Status(Database& database);
  ~Status();
  Status(const Status&) = delete;
  Status& operator=(const Status&) = delete;
  Firebird::CheckStatusWrapper* operator&() { return &wrapper_; }
  bool Failed() const;
  void Check();  // raises db::DbError when the last call failed
  void Clear() { wrapper_.init(); }

 private:
  Firebird::IStatus* status_;
  Firebird::CheckStatusWrapper wrapper_;
  Database* database_ = nullptr;
  std::optional<Database::Call> call_;
};

// True when an error vector says the connection is gone (network, server shut down, file lost).
bool MeansConnectionLost(const ISC_STATUS* errors);

[[noreturn]] void RaiseFrom(Firebird::IStatus* status);

// Packed row storage: per cell a tag byte and a payload.
enum class CellTag : unsigned char { Null = 0, Text = 1, Integer = 2, Float = 3, BlobId = 4 };

struct Cell {
  CellTag tag = CellTag::Null;
  std::string_view text;
  std::int64_t integer = 0;
  double number = 0.0;
  ISC_QUAD blob{};
};

void AppendCell(std::string& row, const Value& value);
void AppendBlobId(std::string& row, const ISC_QUAD& id);
// Cell `index` of a packed row; raises when out of range.
Cell CellAt(std::string_view row, int index);
std::size_t CellOffset(std::string_view row, int index);
// Replaces cell `index` with the value.
void ReplaceCell(std::string& row, int index, const Value& value);
Value CellValue(const Cell& cell);  // blob ids read as NULL; resolve them first

struct Column {
  std::string name;  // alias (the field name of the dataset)
  unsigned type = 0;  // SQL_ type without the nullable bit
  int sub_type = 0;
  int scale = 0;
  unsigned length = 0;
  unsigned offset = 0;
  unsigned null_offset = 0;
};

// One prepared statement with "?" parameters.
class Statement {
 public:
  Statement(Database& database, Transaction& transaction, std::string_view sql);
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  unsigned ParamCount() const { return param_count_; }
  bool HasCursor() const { return has_cursor_; }
  const std::vector<Column>& columns() const { return columns_; }

  // Runs a statement without a cursor (output, when there is one, ends in `row`).
  void Execute(Transaction& transaction, const std::vector<Value>& params, std::string* row = nullptr);
  std::uint64_t AffectedRecords();

  // Opens a cursor; Fetch appends one packed row to `row` and returns false at the end.
  void Open(Transaction& transaction, const std::vector<Value>& params);
  bool Fetch(std::string& row);
  void CloseCursor();  // never raises
  bool CursorOpen() const { return cursor_ != nullptr; }

 private:
  Firebird::IMessageMetadata* BuildInput(Transaction& transaction, const std::vector<Value>& params,
                                         std::vector<unsigned char>& buffer);
  void PackOutput(std::string& row) const;

  Database& database_;
  Firebird::IStatement* statement_ = nullptr;
  Firebird::IMessageMetadata* input_described_ = nullptr;
  Firebird::IMessageMetadata* output_ = nullptr;
  Firebird::IResultSet* cursor_ = nullptr;
  unsigned param_count_ = 0;
  bool has_cursor_ = false;
  std::vector<Column> columns_;
  std::vector<unsigned char> output_buffer_;
};

// The text of a blob (read in whatever transaction is given).
std::string ReadBlob(Database& database, Transaction& transaction, const ISC_QUAD& id);
ISC_QUAD WriteBlob(Database& database, Transaction& transaction, std::string_view bytes);

}  // namespace db::fb
