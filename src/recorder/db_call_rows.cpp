#include "recorder/db_call_rows.h"

#include "config/cp949.h"
#include "config/date_time.h"
#include "db/dataset.h"
#include "db/record_id.h"
#include "db/shared_statements.h"
#include "db/table_statements.h"

#include <exception>

DbCallRows::DbCallRows(db::DataSet* recent_list) : database_(recent_list->database()), dataset_(recent_list) {}

DbCallRows::DbCallRows(db::Database& database)
    : database_(database), own_(std::make_unique<db::DataSet>(database)), dataset_(own_.get()) {}

DbCallRows::~DbCallRows() = default;

bool DbCallRows::Open() {
  if (!own_) return dataset_->Active();
  try {
    if (!own_->Active()) {
      // Nothing to list: the dataset exists for its insert statement.
      ApplyTableStatements(*own_, CallTableStatements(), "WHERE OID = :OID");
      own_->SetParam("OID", std::string());
      own_->Open();
    }
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool DbCallRows::IsOpen() const { return dataset_->Active(); }

QString DbCallRows::InsertTakeRow(const QDateTime& when, int row_counter, const QString& file_name) {
  const std::string id = MakeRecordId(row_counter, when);
  const std::string time = FormatDateTime(when).toStdString();
  try {
    dataset_->First();
    dataset_->Insert();
    dataset_->FieldByName("OID").SetAsString(id);
    dataset_->FieldByName("INOUT").SetAsString(cp949::FromQStringLossy(QStringLiteral("수신")));
    dataset_->FieldByName("STIME").SetAsString(time);
    dataset_->FieldByName("ETIME").SetAsString(time);
    dataset_->FieldByName("RECFILE").SetAsString(file_name.toStdString());
    dataset_->Post();
  } catch (const std::exception&) {
    try {
      dataset_->Cancel();
    } catch (const std::exception&) {
    }
    return {};
  }
  if (AfterInsert) AfterInsert();
  return QString::fromStdString(id);
}

bool DbCallRows::CompleteTakeRow(const QString& file_name, const QDateTime& end, long long size) {
  return ExecUpdateWithParams(database_, "VESPERMALLOW", "WHERE recfile = :RECFILE ",
                              "SET etime = :ETIME, recfilesize = :RECFILESIZE ",
                              {{"RECFILE", db::Value(file_name.toStdString())},
                               {"ETIME", db::Value(FormatDateTime(end).toStdString())},
                               {"RECFILESIZE", db::Value(static_cast<std::int64_t>(size))}});
}
