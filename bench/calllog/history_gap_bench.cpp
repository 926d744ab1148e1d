// history_gap_bench [--takes=N] [--rows=M]
// What a call history window left open does to the database's garbage collection. A table of M
// calls (default 30,000) is searched in a history window; then N takes (default 1,000) are recorded
// the way a recorder does (row inserted at the start, completed at the end, each committed at once)
// through a connection of their own. Reported from MON$DATABASE before and after the takes, for
//   - "snapshot": a row-windowed dataset over the same search without a row key, reading in a
//     snapshot of its own (how the history window read before),
//   - "window": the call history window itself (offscreen),
// the gaps MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT / - MON$OLDEST_ACTIVE / - MON$OLDEST_TRANSACTION:
// what a window holds back grows with every commit made while it is open.

#include "appfolder/app_folder_setup.h"
#include "calllog/tel_history_window.h"
#include "config/app_path.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/table_statements.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct Gaps {
  long long snapshot = 0, active = 0, transaction = 0;
};

Gaps ReadGaps(db::Database& database) {
  db::Transaction t(database, db::Transaction::Kind::Read);
  db::Query q(database, t);
  q.SetSQL(
      "SELECT MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT, MON$NEXT_TRANSACTION - MON$OLDEST_ACTIVE, "
      "MON$NEXT_TRANSACTION - MON$OLDEST_TRANSACTION FROM MON$DATABASE");
  q.Exec();
  Gaps g{q.FieldAt(0).AsInteger(), q.FieldAt(1).AsInteger(), q.FieldAt(2).AsInteger()};
  q.Close();
  return g;
}

void FillCalls(db::Database& database, int rows) {
  database.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(rows) +
      ") DO BEGIN INSERT INTO VESPERMALLOW (OID, INOUT, STIME, ETIME, RECFILE, RECFILESIZE, NAME) VALUES "
      "('G' || LPAD(CAST(:I AS VARCHAR(8)), 7, '0'), 'IN', '2026-12-15 10:00:00', '2026-12-15 10:05:00', "
      "'old' || CAST(:I AS VARCHAR(8)) || '.wav', 100, 'caller ' || CAST(:I AS VARCHAR(8))); I = I + 1; END END");
}

// A take's row the way a recorder writes it: inserted at the start, completed at the end, each
// statement committed at once.
void RecordTakes(db::Database& recorder_connection, int takes) {
  for (int i = 0; i < takes; ++i) {
    const std::string oid = "261216:090000:" + std::to_string(100000 + i);
    const std::string file = "take_" + std::to_string(i) + ".wav";
    db::Query insert(recorder_connection);
    insert.SetSQL("INSERT INTO VESPERMALLOW (OID, INOUT, STIME, ETIME, RECFILE, RECFILESIZE) "
                  "VALUES (:OID, 'IN', '2026-12-16 09:00:00', '2026-12-16 09:00:00', :F, 0)");
    insert.SetParam("OID", db::Value(oid));
    insert.SetParam("F", db::Value(file));
    insert.Exec();
    db::Query complete(recorder_connection);
    complete.SetSQL("UPDATE VESPERMALLOW SET ETIME = '2026-12-16 09:00:20', RECFILESIZE = 220500 WHERE OID = :OID");
    complete.SetParam("OID", db::Value(oid));
    complete.Exec();
  }
}

void Report(const char* mode, const Gaps& before, const Gaps& after) {
  std::printf("| %s | %lld / %lld / %lld | %lld / %lld / %lld |\n", mode, before.snapshot, before.active,
              before.transaction, after.snapshot, after.active, after.transaction);
}

}  // namespace

int main(int argc, char** argv) {
  int takes = 1000, rows = 30000;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--takes=", 8) == 0) takes = std::atoi(argv[i] + 8);
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const SetupOutcome outcome = SetUpApplicationFolder(dir.path());
  if (outcome.result != SetupResult::Created) {
    std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return 1;
  }
  SetApplicationFolderForProcess(dir.path());
  TDm dm;
  if (!dm.ConnectDatabase()) {
    std::fprintf(stderr, "cannot open the database\n");
    return 1;
  }
  FillCalls(dm.fdbTel, rows);
  db::Database recorder_connection;
  recorder_connection.SetDatabaseName(outcome.database_path.toStdString());
  recorder_connection.Open();

  std::printf("%d calls listed, %d takes recorded (insert + completion, each committed)\n\n", rows, takes);
  std::printf("| reading | before: snapshot / active / oldest gap | after %d takes |\n|---|---|---|\n", takes);
  const QDateTime from(QDate(2000, 1, 1), QTime(0, 0)), to(QDate(2099, 12, 31), QTime(23, 59, 59));
  {
    db::DataSet ds(dm.fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME >= :A AND STIME <= :B", "ORDER BY STIME DESC");
    ds.SetParam("A", std::string("2000-01-01 00:00:00"));
    ds.SetParam("B", std::string("2099-12-31 23:59:59"));
    ds.SetRowWindow(20480);
    ds.Open();
    ds.FetchMore(1000);
    const Gaps before = ReadGaps(recorder_connection);
    RecordTakes(recorder_connection, takes);
    Report("snapshot", before, ReadGaps(recorder_connection));
  }
  {
    auto* window = new TfrmTelHistory(dm);
    window->findChild<QDateTimeEdit*>("dtpStart")->setDateTime(from);
    window->findChild<QDateTimeEdit*>("dtpEnd")->setDateTime(to);
    window->show();  // searches
    QCoreApplication::processEvents();
    window->fqrTel().FetchMore(1000);
    const Gaps before = ReadGaps(recorder_connection);
    RecordTakes(recorder_connection, takes);
    QCoreApplication::processEvents();
    Report("window", before, ReadGaps(recorder_connection));
    delete window;
  }
  recorder_connection.Close();
  return 0;
}
