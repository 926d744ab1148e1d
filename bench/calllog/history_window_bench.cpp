// history_window_bench [--rows=N]
// Makes an application folder with a call table of N rows (default 1,000,000) and opens the call
// history browser on it (offscreen) with a range that holds every row. Measures:
//   - how long showing the window takes until its first search is on screen,
//   - scrolling the grid to its last row the way a user drags the scroll bar down: the longest
//     single step (the longest the window does not answer) and the total,
//   - resident memory before, after opening, at each tenth of the way and at the end,
// and, as peers in the same run, the same query walked forward once through our data layer
// (unidirectional, nothing kept) and by isql-fb (output thrown away).

#include "appfolder/app_folder_setup.h"
#include "call_fill.h"
#include "calllog/call_grid.h"
#include "calllog/tel_history_window.h"
#include "config/app_path.h"
#include "db/data_module.h"
#include "db/dataset.h"
#include "db/table_statements.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

long RssKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').first().toLong();
  return 0;
}

double IsqlWalkMs(const std::string& path) {
  QElapsedTimer t;
  t.start();
  QProcess isql;
  isql.setStandardOutputFile(QProcess::nullDevice());
  isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QString::fromStdString(path)});
  if (!isql.waitForStarted()) return -1;
  const std::string script = "SET HEADING OFF;\n" + CallTableStatements().select +
                             " WHERE STIME >= '2000-01-01 00:00:00' AND STIME <= '2099-12-31 23:59:59' ORDER BY STIME DESC;\nQUIT;\n";
  isql.write(script.c_str());
  isql.closeWriteChannel();
  isql.waitForFinished(-1);
  if (isql.exitCode() != 0) {
    std::fprintf(stderr, "isql-fb: %s\n", isql.readAllStandardError().constData());
    return -1;
  }
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

double OurWalkMs(db::Database& database, long* rss_growth_kb) {
  const long before = RssKb();
  QElapsedTimer t;
  t.start();
  db::DataSet ds(database);
  ds.SetUniDirectional(true);
  ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME >= :A AND STIME <= :B", "ORDER BY STIME DESC");
  ds.SetParam("A", std::string("2000-01-01 00:00:00"));
  ds.SetParam("B", std::string("2099-12-31 23:59:59"));
  ds.Open();
  std::size_t bytes = 0;
  for (; !ds.Eof(); ds.Next())
    for (int i = 0; i < ds.FieldCount(); ++i) bytes += ds.FieldAt(i).AsString().size();
  *rss_growth_kb = RssKb() - before;
  ds.Close();
  static volatile std::size_t sink = 0;
  sink = sink + bytes;
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 1000000;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  QTemporaryDir dir;
  const SetupOutcome outcome = SetUpApplicationFolder(dir.path());
  if (outcome.result != SetupResult::Created) {
    std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
    return 1;
  }
  QElapsedTimer t;
  t.start();
  FillCalls(outcome.database_path.toStdString(), rows);
  std::printf("rows: %d (made in %.1f s)\n", rows, t.elapsed() / 1000.0);
  SetApplicationFolderForProcess(dir.path());
  TDm dm;
  if (!dm.ConnectDatabase()) {
    std::fprintf(stderr, "cannot open the database\n");
    return 1;
  }

  const long rss_start = RssKb();
  auto* window = new TfrmTelHistory(dm);
  window->findChild<QDateTimeEdit*>("dtpStart")->setDateTime(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
  window->findChild<QDateTimeEdit*>("dtpEnd")->setDateTime(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)));
  t.restart();
  window->show();  // searches
  QCoreApplication::processEvents();
  const double open_ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  const long rss_open = RssKb();
  QTableView* grid = window->rdgTel();
  CallGridModel* model = window->model();
  std::printf("open: %.1f ms until the first rows are on screen (%d rows fetched), RSS %+.1f MB\n", open_ms,
              model->rowCount(), (rss_open - rss_start) / 1024.0);

  // Dragging the scroll bar to the bottom again and again: each step is one answer of the window.
  double longest_ms = 0, total_ms = 0;
  long steps = 0;
  int next_report = rows / 10;
  t.restart();
  while (model->canFetchMore() || grid->verticalScrollBar()->value() < grid->verticalScrollBar()->maximum()) {
    QElapsedTimer step;
    step.start();
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    const double ms = static_cast<double>(step.nsecsElapsed()) / 1e6;
    longest_ms = std::max(longest_ms, ms);
    ++steps;
    if (model->rowCount() >= next_report) {
      std::printf("  %7d rows shown: RSS %+.1f MB\n", model->rowCount(), (RssKb() - rss_start) / 1024.0);
      next_report += rows / 10;
    }
    if (steps > 10L * rows) break;  // a grid that stopped growing
  }
  total_ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  const long rss_end = RssKb();
  std::printf("scroll to the end: %d rows in %ld steps, %.1f s, longest step %.1f ms, mean step %.2f ms\n",
              model->rowCount(), steps, total_ms / 1000.0, longest_ms, total_ms / std::max(1L, steps));
  std::printf("memory at the end: RSS %+.1f MB, %.0f bytes per listed row\n", (rss_end - rss_start) / 1024.0,
              (rss_end - rss_start) * 1024.0 / std::max(1, model->rowCount()));

  // Back to the top the way a user drags the scroll bar up in ten moves, then the last page of
  // rows again, then paging up from the end: rows dropped on the way down are read again.
  QScrollBar* bar = grid->verticalScrollBar();
  double back_longest_ms = 0;
  t.restart();
  for (int tenth = 9; tenth >= 0; --tenth) {
    QElapsedTimer step;
    step.start();
    bar->setValue(static_cast<int>(static_cast<long long>(bar->maximum()) * tenth / 10));
    QCoreApplication::processEvents();
    back_longest_ms = std::max(back_longest_ms, static_cast<double>(step.nsecsElapsed()) / 1e6);
  }
  const double drag_back_ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  bar->setValue(bar->maximum());
  QCoreApplication::processEvents();
  double page_longest_ms = 0;
  const int page_steps = 2000;
  t.restart();
  for (int i = 0; i < page_steps; ++i) {
    QElapsedTimer step;
    step.start();
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QCoreApplication::processEvents();
    page_longest_ms = std::max(page_longest_ms, static_cast<double>(step.nsecsElapsed()) / 1e6);
  }
  const double page_ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
  std::printf("drag back to the top in ten moves: %.1f s, longest move %.1f ms\n", drag_back_ms / 1000.0,
              back_longest_ms);
  std::printf("page up %d times from the end (%d rows): longest step %.1f ms, mean step %.2f ms\n", page_steps,
              page_steps * bar->pageStep(), page_longest_ms, page_ms / page_steps);
  std::printf("memory after scrolling back: RSS %+.1f MB (rows held by the grid's dataset: %d)\n",
              (RssKb() - rss_start) / 1024.0, window->fqrTel().HeldRowCount());

  delete window;
  std::printf("after closing the window: RSS %+.1f MB\n", (RssKb() - rss_start) / 1024.0);

  long walk_growth = 0;
  const double ours = OurWalkMs(dm.fdbTel, &walk_growth);
  // The embedded engine gives a database file to one process at a time.
  dm.DisconnectDatabase();
  const double isql = IsqlWalkMs(outcome.database_path.toStdString());
  std::printf("peer, one forward walk of the same search: our data layer %.1f s (RSS %+.1f MB), isql-fb %.1f s\n",
              ours / 1000.0, walk_growth / 1024.0, isql / 1000.0);
  if (isql > 0)
    std::printf("ratios: scrolling the grid to the end / isql-fb walk = %.2f; our walk / isql-fb walk = %.2f\n",
                total_ms / isql, ours / isql);
  return 0;
}
