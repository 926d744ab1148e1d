// export_bench [--rows=N] [--runs=K]
// Makes a database with N calls (default 65,000) in a temporary folder, shows them in a grid as
// the history browser does (all columns, newest first, two calculated columns) and times, K times
// each (median), in the same run:
//   - isql-fb writing the rows of the grid's columns to a file (the rows leaving the database);
//   - the export dialog writing the HTML table;
//   - the export dialog writing the worksheet.
// Each of ours includes attaching, opening the search and walking it. Prints the ratios
// ours / isql-fb; below 1 means the export costs less than the rows alone leaving the database.

#include "appfolder/app_folder_setup.h"
#include "db/dataset.h"
#include "db/dataset_table_model.h"
#include "db/table_statements.h"
#include "export/data_to_excel_dialog.h"
#include "uikit/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool FillCalls(const std::string& path, int rows) {
  db::Database fdb;
  fdb.SetDatabaseName(path);
  fdb.Open();
  // Names and memos in CP949 ("김민준", "상담 메모 똠"), the rest varying with the row.
  const std::string name = "\xB1\xE8\xB9\xCE\xC1\xD8";
  const std::string memo = "\xBB\xF3\xB4\xE3 \xB8\xDE\xB8\xF0 \x8C\x63";
  fdb.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE T TIMESTAMP = '2026-01-01 00:00:00'; "
      "DECLARE S VARCHAR(30); BEGIN WHILE (I < " + std::to_string(rows) + ") DO BEGIN "
      "S = SUBSTRING(CAST(DATEADD(I * 61 SECOND TO T) AS VARCHAR(30)) FROM 1 FOR 19); "
      "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, TIMES, RECFILE, RECFILESIZE, NAME, OFFICE, "
      "GROUP1, BIGO1, BIGO2, BIGO3, MEMO1) VALUES ("
      "'261216:000000:' || LPAD(CAST(MOD(:I, 1000000) AS VARCHAR(8)), 6, '0'), 'IN', 'DONE', "
      "'02)' || CAST(1000 + MOD(:I, 9000) AS VARCHAR(8)) || '-' || CAST(1000 + MOD(:I * 7, 9000) AS VARCHAR(8)), "
      ":S, :S, '', 'rec' || CAST(:I AS VARCHAR(12)) || '.wav', MOD(:I, 100000) * 1301, "
      "'" + name + " ' || CAST(MOD(:I, 5000) AS VARCHAR(8)), 'office ' || CAST(MOD(:I, 300) AS VARCHAR(8)), "
      "'group', 'free one', '', 'free three', '" + memo + "'); "
      "I = I + 1; END END");
  fdb.Close();
  return true;
}

const char* kGridColumns[] = {"INOUT", "TELNO", "STIME", "NAME", "OFFICE", "VIEWSIZEKB", "VIEWTIMES",
                              "BIGO1", "BIGO2", "BIGO3", "RECFILE"};
// What isql-fb selects for the same grid: the stored columns the calculated ones come from.
const char* kIsqlColumns = "INOUT, TELNO, STIME, NAME, OFFICE, RECFILESIZE, ETIME, BIGO1, BIGO2, BIGO3, RECFILE";

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double IsqlRun(const std::string& path, const QString& out) {
  QFile::remove(out);
  QElapsedTimer timer;
  timer.start();
  QProcess isql;
  isql.start("isql-fb", {"-q", "-o", out, QString::fromStdString(path)});
  if (!isql.waitForStarted()) {
    std::fprintf(stderr, "isql-fb does not start (firebird3.0-utils)\n");
    return -1;
  }
  const std::string script = std::string("SELECT ") + kIsqlColumns + " FROM VESPERMALLOW ORDER BY STIME DESC;\n";
  isql.write(script.c_str());
  isql.closeWriteChannel();
  isql.waitForFinished(-1);
  const double ms = timer.nsecsElapsed() / 1e6;
  if (isql.exitCode() != 0) {
    std::fprintf(stderr, "isql-fb: %s\n", isql.readAllStandardError().constData());
    return -1;
  }
  return ms;
}

// Attach, search, a grid over it, and the dialog's export in one mode.
double ExportRun(const std::string& path, bool worksheet, const QString& folder, qint64* bytes) {
  QElapsedTimer timer;
  timer.start();
  db::Database fdb;
  fdb.SetDatabaseName(path);
  fdb.Open();
  double ms = -1;
  {
    db::DataSet ds(fdb);
    ds.SetSelectSQL(CallTableStatements().select + "\nORDER BY STIME DESC");
    ds.AddCalculatedField("VIEWSIZEKB", db::Field::Type::Integer);
    ds.AddCalculatedField("VIEWTIMES", db::Field::Type::Text);
    ds.OnCalcFields = [](db::DataSet& d) {
      d.FieldByName("VIEWSIZEKB").SetAsInteger(d.FieldByName("RECFILESIZE").AsInteger() / 1024);
      d.FieldByName("VIEWTIMES").SetAsString("01:01");
    };
    ds.Open();
    DataSetTableModel model(ds);
    model.SetColumns(std::vector<std::string>(std::begin(kGridColumns), std::end(kGridColumns)));
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 600);
    view.show();
    QCoreApplication::processEvents();

    TfrmDataToExcel dialog;
    dialog.SetSource(GridExportColumns(view, ds), &ds);
    dialog.SetTitle("RECORDING INFO");
    bool opened = false;
    dialog.open_file = [&](const QString&) { opened = true; };
    dialog.show();
    QCoreApplication::processEvents();
    if (worksheet) dialog.findChild<QAbstractButton*>("rgModeExcel")->click();
    // The desktop is not ours to write into: the folder chosen is the benchmark's own.
    dialog.findChild<QLabel*>("labTemppath")->setText(folder);
    dialog.bcmdOkClick();
    ms = timer.nsecsElapsed() / 1e6;
    *bytes = QFileInfo(dialog.OutputPath()).size();
    if (!opened) ms = -1;
  }
  fdb.Close();
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rows = 65000;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  // Above the common readers' row limit the dialog asks whether to write HTML instead; the
  // benchmark measures the worksheet, so it answers "no" as a user keeping that mode would.
  message_box::SetInspector([](QMessageBox&) { return QMessageBox::No; });
  QTemporaryDir dir;
  const SetupOutcome outcome = SetUpApplicationFolder(dir.path());
  if (outcome.result != SetupResult::Created) {
    std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return 1;
  }
  const std::string path = QFile::encodeName(outcome.database_path).toStdString();
  std::printf("filling %d calls...\n", rows);
  FillCalls(path, rows);

  std::vector<double> isql, html, xls;
  qint64 isql_bytes = 0, html_bytes = 0, xls_bytes = 0;
  for (int run = 0; run < runs; ++run) {
    isql.push_back(IsqlRun(path, dir.filePath("isql.txt")));
    isql_bytes = QFileInfo(dir.filePath("isql.txt")).size();
    html.push_back(ExportRun(path, false, dir.path(), &html_bytes));
    xls.push_back(ExportRun(path, true, dir.path(), &xls_bytes));
    std::printf("run %d: isql-fb %.0f ms, html %.0f ms, worksheet %.0f ms\n", run + 1, isql.back(), html.back(),
                xls.back());
  }
  const double i = Median(isql), h = Median(html), x = Median(xls);
  if (i <= 0 || h <= 0 || x <= 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("\n%d calls, median of %d runs\n", rows, runs);
  std::printf("isql-fb to a file:  %8.0f ms  %10lld bytes\n", i, static_cast<long long>(isql_bytes));
  std::printf("export, Html:       %8.0f ms  %10lld bytes  ratio export/isql-fb = %.2f\n", h,
              static_cast<long long>(html_bytes), h / i);
  std::printf("export, Excel v1.00:%8.0f ms  %10lld bytes  ratio export/isql-fb = %.2f\n", x,
              static_cast<long long>(xls_bytes), x / i);
  return 0;
}
