#pragma once
// A dataset: the rows of one SELECT, fetched from the server only as they are needed, with
// editing through its own INSERT / UPDATE / DELETE / REFRESH statements.
//
//   db::DataSet ds(fdb);                               // reads in fdb.DefaultTransaction(),
//   ds.SetSelectSQL("SELECT * FROM MEMBER WHERE NAME = :NAME ORDER BY NAME");  // changes in
//   ds.SetParam("NAME", name_bytes);                   // fdb.DefaultUpdateTransaction(), each
//   ds.SetUpdateSQL("UPDATE MEMBER SET NAME = :NAME WHERE OID = :OLD_OID");     // committed at once
//   ds.Open();
//   for (ds.First(); !ds.Eof(); ds.Next()) use(ds.FieldByName("NAME").AsString());
//   ds.Edit(); ds.FieldByName("NAME").SetAsString(bytes); ds.Post();
//
// Statement texts name their parameters ":NAME"; in the change statements ":NAME" is the row's
// new value of column NAME and ":OLD_NAME" the value it had when it was read. Values typed by a
// user go only into parameters, never into the texts. Texts are CP949 bytes and pass unchanged.
// Columns a change statement returns (INSERT ... RETURNING RDB$DB_KEY) are stored into the row.
// Empty texts are stored as empty strings, never as NULL; NULL reads as "", 0 and 0.0.
//
// Rows: Open fetches only the first row; Next, Last, MoveTo, Locate and FetchMore fetch more as
// they need. Fetched rows are kept (so Prior and a grid can go back)
// unless SetUniDirectional(true), which keeps only the current row, for a single forward walk over
// any number of rows. RecordCount asks the server (SELECT COUNT over the same select).
//
// SetRowWindow(n) bounds the memory of a dataset a grid browses, whatever the size of its result:
// about n rows stay in memory, older ones are dropped and read again (OFFSET m ROWS over the same
// select, which therefore must not limit its rows itself, or by their keys, SetRowWindowKey) when
// the grid comes back to them. Without a key the select runs in a read-only snapshot transaction of
// the dataset's own, so that rows read again are the rows read the first time; Refresh still reads through the read transaction, to see
// changes made since. Such a dataset cannot insert rows, and its Locate looks through the rows in
// memory before the others (with a value found more than once it may stop at a later one).
//
// DisableControls / EnableControls (or a db::ControlsDisabled in a scope) let a walk over the rows
// (an export) go unheard: while disabled, no currentRowChanged, no rowsFetched and no AfterScroll
// leave the dataset; the last enable reports the rows fetched meanwhile and the current row once.
// A grid over the dataset then neither follows nor repaints every step of the walk.
//
// Events are plain callbacks the owning window sets (ds.OnNewRecord = [&](db::DataSet&) {...});
// one that raises aborts the operation it belongs to (a raising BeforePost leaves the row in edit).
// Observers (the table model) connect to the Qt signals instead.

#include "db/database.h"
#include "db/value.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace db {

class DataSet;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// Edit or Insert: a change of the current row is pending.
inline bool IsEditing(DataSetState state) { return state == DataSetState::Edit || state == DataSetState::Insert; }

// One column of a dataset (or a calculated field). Reads and writes the current row.
class Field {
 public:
  enum class Type { Text, Integer, Float, Blob };

  const std::string& Name() const { return name_; }
  Type type() const { return type_; }
  bool IsCalculated() const { return calculated_; }
  int Index() const { return index_; }
  int Size() const { return size_; }  // bytes for text columns, 0 otherwise

  bool IsNull() const;
  Value AsValue() const;
  std::string AsString() const;  // CP949 bytes; NULL gives ""
  std::int64_t AsInteger() const;
  double AsFloat() const;
  QString AsQString() const;  // for display

  // Allowed while the dataset is in Edit or Insert state (calculated fields also while
  // OnCalcFields runs); raises db::DbError otherwise.
  void SetAsString(std::string_view bytes);
  void SetAsInteger(std::int64_t number);
  void SetAsFloat(double number);
  void SetValue(const Value& value);
  void Clear();  // NULL (a text column is still stored as "")

  // Value given to this field of every new row before OnNewRecord runs (RECFILESIZE: "0").
  void SetDefault(Value value) { default_ = std::move(value); }
  const Value& Default() const { return default_; }

  // Hides a field from a grid without removing it from the dataset.
  bool Visible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  // Column title for a grid; empty means the field name.
  const QString& DisplayLabel() const { return display_label_; }
  void SetDisplayLabel(const QString& label) { display_label_ = label; }

 private:
  friend class DataSet;
  Field(DataSet* owner, std::string name, Type type, int index, int size, bool calculated)
      : owner_(owner), name_(std::move(name)), type_(type), index_(index), size_(size), calculated_(calculated) {}

  DataSet* owner_;
  std::string name_;
  Type type_;
  int index_;
  int size_;
  bool calculated_;
  bool visible_ = true;
  Value default_;
  QString display_label_;
};

class DataSet : public QObject {
  Q_OBJECT

 public:
  using Handler = std::function<void(DataSet&)>;

  explicit DataSet(Database& database, QObject* parent = nullptr);
  ~DataSet() override;
  DataSet(const DataSet&) = delete;
  DataSet& operator=(const DataSet&) = delete;

  Database& database() const;
  void SetTransaction(Transaction& read);           // default: database().DefaultTransaction()
  void SetAutoCommit(bool on);                       // default on: every change committed at once

  // Statement texts; a text given as several lines is joined with line breaks.
  void SetSelectSQL(std::string text);
  void SetSelectSQL(const std::vector<std::string>& lines);
  void SetInsertSQL(std::string text);
  void SetUpdateSQL(std::string text);
  void SetDeleteSQL(std::string text);
  void SetRefreshSQL(std::string text);

  // Parameters of the select text, by name without the colon (case-insensitive).
  void SetParam(std::string_view name, Value value);
  void ClearParams();

  void SetUniDirectional(bool on);  // set before Open
  void SetRowWindow(int max_rows);   // set before Open; 0 (the default) keeps every fetched row
  int HeldRowCount() const;          // rows whose values are in memory now
  // For a windowed select ordered by `column` and starting at the bound of parameter `param`
  // ("WHERE STIME <= :STO ... ORDER BY STIME DESC"): dropped rows are read again from that bound
  // set to their own value instead of being counted from the first row, so going back deep in a
  // long result costs what it costs near its top.
  void SetRowWindowSeek(std::string_view column, std::string_view param);
  // A windowed dataset whose select has the rows' record handles as a column (RDB$DB_KEY AS
  // DB_KEY) reads dropped rows again by their handles: `table_select` (the same columns as the
  // select, from its one table, without a condition) followed by "WHERE RDB$DB_KEY IN (...)", in a
  // read-committed transaction. No snapshot is then kept open, so a window left open for hours
  // holds back no garbage collection on the server; a row read again shows its values of now, and
  // a row deleted since shows empty. Costs the key's width (8 bytes) per row.
  // A handle is stable only within a transaction: once a deleted row's space is collected, a new
  // row may get its handle. With `identity_field` (a text column, OID) the row read again must
  // still hold the value it was read with, and with `condition` (the select's condition without
  // WHERE, its parameters those of the select) it must still match it; otherwise it shows empty
  // as well, never as another row. Costs the identity's width too.
  void SetRowWindowKey(std::string_view field, std::string table_select, std::string_view identity_field = {},
                       std::string condition = {});

  // Default of a column for new rows, kept across Open (same as FieldByName(name).SetDefault).
  void SetFieldDefault(std::string_view name, Value value);

  // Keeps a column out of grids (Field::Visible false), kept across Open.
  void SetFieldHidden(std::string_view name);

  // Calculated fields are declared before Open and filled by OnCalcFields for every row.
  Field& AddCalculatedField(std::string name, Field::Type type = Field::Type::Text);

  void Open();   // raises db::DbError; the cursor is at the first row (or Eof on an empty result)
  void Close();  // discards a pending insert or edit
  void Reopen() { Close(); Open(); }
  bool Active() const;
  DataSetState State() const;
  bool Editing() const { return IsEditing(State()); }
  // A field of the pending row was set since Insert or Edit began (defaults and OnNewRecord do not
  // count). Moving the cursor posts a modified row and drops one that is not.
  bool Modified() const;
  // While editing a row read from the database: the field holds another value than it was read with.
  // (An insert has no value read: every field counts as changed.)
  bool FieldChanged(std::string_view name);

  void First();
  void Last();   // fetches every row
  void Next();
  void Prior();
  bool Eof() const;  // after Next past the last row, or empty
  bool Bof() const;  // after Prior before the first row, or at First
  bool IsEmpty() const;
  int RecordCount();   // asked from the server; counts rows this dataset inserted or deleted since
  int RecNo() const;   // 0-based index of the current row among the fetched rows; -1 when none
  bool MoveTo(int row);  // fetches up to that row; false when there is no such row

  // Fetching for a grid.
  int FetchedCount() const;
  bool AllFetched() const;
  int FetchMore(int count);  // returns how many rows were added

  int FieldCount() const;
  Field& FieldAt(int index);
  const Field& FieldAt(int index) const;
  Field& FieldByName(std::string_view name);  // raises db::DbError for an unknown name
  Field* FindField(std::string_view name);

  // The value of any fetched row without moving to it (for a grid). Row and field indexes as above.
  Value RowValue(int row, int field) const;

  void Insert();  // a new row before the current one
  void Append();  // a new row after the last fetched one
  void Edit();
  // Post and Delete raise db::RowNotFound when the update or delete statement reached no row;
  // the dataset then stays as it was (a Post leaves the row in edit).
  void Post();    // runs the insert or update statement, commits, refreshes nothing by itself
  void Cancel();
  void Delete();  // runs the delete statement for the current row and commits
  void Refresh(); // re-reads the current row by the refresh text
  // Moves to the first row whose column equals the value (exact bytes, or ignoring ASCII case).
  bool Locate(std::string_view field, const Value& value, bool case_insensitive = false);

  // Walks unheard by the grid (see the top of this file); calls nest.
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const;

  // Events (see the top of this file).
  Handler OnNewRecord;
  Handler BeforeInsert;
  Handler BeforeEdit;
  Handler BeforePost;
  Handler AfterPost;
  Handler BeforeDelete;
  Handler AfterDelete;
  Handler AfterCancel;
  Handler AfterOpen;
  Handler AfterScroll;
  Handler OnCalcFields;
  std::function<void(DataSet&, DataSetState)> OnStateChange;

 signals:
  void opened();
  void closed();
  void rowsFetched(int first, int last);
  void rowInserted(int row);
  void rowRemoved(int row);
  void rowChanged(int row);
  void currentRowChanged(int row);
  void stateChanged(db::DataSetState state);

 private:
  friend class Field;
  void BeginInsert(bool append);
  struct Impl;
  std::unique_ptr<Impl> d_;
};

// Disables a dataset's controls for the life of the scope.
class ControlsDisabled {
 public:
  explicit ControlsDisabled(DataSet& data) : data_(data) { data_.DisableControls(); }
  ~ControlsDisabled() { data_.EnableControls(); }
  ControlsDisabled(const ControlsDisabled&) = delete;
  ControlsDisabled& operator=(const ControlsDisabled&) = delete;

 private:
  DataSet& data_;
};

}  // namespace db
