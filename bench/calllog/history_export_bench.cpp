// history_export_bench [--rows=N] [--runs=K]
// Exporting the call history as a worksheet from its window, against the same rows exported by
// the same dialog over a plain grid (what bench/export measures), in the same run, K times each
// (median). Both are timed from the dialog's OK to the closed file, over a search already open.
// Makes an application folder with N calls (default 30,000), all inside the searched range.
//
// With a screen reader's accessibility bus (the numbers the users of one see), on an X display:
//   QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 dbus-run-session -- sh -c
//     '/usr/libexec/at-spi-bus-launcher & sleep 1; history_export_bench'

#include "appfolder/app_folder_setup.h"
#include "call_fill.h"
#include "calllog/call_grid.h"
#include "calllog/call_view_fields.h"
#include "calllog/tel_history_window.h"
#include "config/app_path.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "db/dataset_table_model.h"
#include "db/table_statements.h"
#include "export/data_to_excel_dialog.h"
#include "export/worksheet_writer.h"
#include "uikit/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The dialog as the export command opens it, worksheet mode, into `folder`; OK timed. `long_list`:
// the dialog asks whether to write Html instead, answered "the worksheet all the same".
double RunDialog(QTableView* grid, db::DataSet& data, const QString& folder, bool long_list, qint64* bytes) {
  TfrmDataToExcel dialog;
  dialog.SetSource(GridExportColumns(*grid, data), &data);
  dialog.SetIncludeTitleRow(false);
  dialog.SetIncludeMemo(false);
  dialog.SetTitle(QStringLiteral("RECORDING INFO"));
  bool opened = false;
  dialog.open_file = [&](const QString&) { opened = true; };
  dialog.show();
  QCoreApplication::processEvents();
  dialog.findChild<QAbstractButton*>("rgModeExcel")->click();
  dialog.findChild<QLabel*>("labTemppath")->setText(folder);
  if (long_list) message_box::QueueAnswer(QMessageBox::No);
  QElapsedTimer timer;
  timer.start();
  dialog.bcmdOkClick();
  const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
  *bytes = QFileInfo(dialog.OutputPath()).size();
  return opened ? ms : -1;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 30000;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QTemporaryDir dir;
  const SetupOutcome outcome = SetUpApplicationFolder(dir.path());
  if (outcome.result != SetupResult::Created) {
    std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return 1;
  }
  FillCalls(outcome.database_path.toStdString(), rows);
  SetApplicationFolderForProcess(dir.path());
  TDm dm;
  if (!dm.ConnectDatabase()) {
    std::fprintf(stderr, "cannot open the database\n");
    return 1;
  }
  const QDateTime from(QDate(2000, 1, 1), QTime(0, 0)), to(QDate(2099, 12, 31), QTime(23, 59, 59));
  const bool long_list = rows + 1 > kWorksheetCommonReaderRowLimit;  // with the heading row

  auto* window = new TfrmTelHistory(dm);
  window->findChild<QDateTimeEdit*>("dtpStart")->setDateTime(from);
  window->findChild<QDateTimeEdit*>("dtpEnd")->setDateTime(to);
  window->resize(1200, 700);
  window->show();  // searches
  QCoreApplication::processEvents();
  std::vector<double> from_window, direct;
  qint64 window_bytes = 0, direct_bytes = 0;
  window->ExportGridToExcel = [&](QTableView* grid, db::DataSet& data, const QString&, bool, bool) {
    from_window.push_back(RunDialog(grid, data, dir.path(), long_list, &window_bytes));
  };

  for (int run = 0; run < runs; ++run) {
    window->bcmdExcelClick();
    QCoreApplication::processEvents();

    // The same search and grid columns without the window around them.
    db::DataSet ds(dm.fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME >= :A AND STIME <= :B", "ORDER BY STIME DESC");
    AddCallViewFields(ds);
    ds.SetParam("A", from.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
    ds.SetParam("B", to.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString());
    ds.Open();
    DataSetTableModel model(ds);
    std::vector<std::string> columns;
    const QTableView* shown = window->rdgTel();
    for (int c = 0; c < shown->model()->columnCount(); ++c)
      if (!shown->isColumnHidden(c))
        columns.push_back(window->fqrTel().FieldAt(window->model()->FieldIndexOfColumn(c)).Name());
    model.SetColumns(columns);
    QTableView view;
    view.setModel(&model);
    view.resize(1200, 600);
    view.show();
    QCoreApplication::processEvents();
    direct.push_back(RunDialog(&view, ds, dir.path(), long_list, &direct_bytes));
    std::printf("run %d: from the window %.0f ms, direct %.0f ms\n", run + 1, from_window.back(), direct.back());
  }
  delete window;
  if (from_window.size() != direct.size() || Median(from_window) <= 0 || Median(direct) <= 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  const double w = Median(from_window), d = Median(direct);
  std::printf("%d calls as a worksheet, median of %d runs (accessibility bus: %s)\n", rows, runs,
              qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") ? "on" : "off");
  std::printf("from the history window: %8.0f ms  %lld bytes\n", w, static_cast<long long>(window_bytes));
  std::printf("direct (plain grid):     %8.0f ms  %lld bytes\n", d, static_cast<long long>(direct_bytes));
  std::printf("ratio window / direct: %.2f\n", w / d);
  return 0;
}
