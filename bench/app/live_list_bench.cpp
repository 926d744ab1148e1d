// live_list_bench [--calls=N]
// How soon a call row committed by another desk shows on a desk's recent list. The desk is the
// program's main window (offscreen) on a Firebird server on loopback; the other desk is a second
// attachment that commits N take rows (default 100), one at a time, each once the last was shown.
// For each: the time from the commit's return to the first paint of the list with that row at its
// top. Reported: median, 95th percentile and worst, in milliseconds.

#include "app/main_window.h"
#include "config/app_path.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "db/record_id.h"
#include "recorder/recorder.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTableView>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Notes the first paint of the grid after the list shows the awaited row at its top.
class PaintWatch : public QObject {
 public:
  PaintWatch(RecentCallList& list) : list_(list) { list.rdgTel()->viewport()->installEventFilter(this); }
  QString awaited;
  qint64 painted_at = -1;
  QElapsedTimer* clock = nullptr;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_at < 0 && !awaited.isEmpty() && list_.model()->rowCount() > 0 &&
        list_.model()->index(0, 4).data().toString() == awaited)
      painted_at = clock->nsecsElapsed();
    return false;
  }

 private:
  RecentCallList& list_;
};

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int calls = 100;
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--calls=", 8) == 0) calls = std::max(1, std::atoi(argv[i] + 8));

  FirebirdTestServer server;
  if (!server.Start()) {
    std::fprintf(stderr, "server: %s\n", qPrintable(server.error()));
    return 1;
  }
  TestDatabase tdb;
  if (!tdb.ok()) {
    std::fprintf(stderr, "database: %s\n", qPrintable(tdb.error()));
    return 1;
  }
  qputenv("ISC_USER", server.user().toUtf8());
  qputenv("ISC_PASSWORD", server.password().toUtf8());
  {
    IniFile ini(MainSettingsPath());
    ini.WriteInteger("SECTION_BASE", "sound_auto_recording", 0);  // the desk only lists
    ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
    ini.WriteString("DATABASE_PATH", "database_server_domain", server.AddressWithPort().toStdString());
    ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                    QFile::encodeName(tdb.folder().path() + QStringLiteral("Database")).toStdString());
    if (!ini.Save()) return 1;
  }
  TDm dm;
  if (!dm.fdbTel.Connected()) {
    std::fprintf(stderr, "cannot connect to the server database\n");
    return 1;
  }
  TfrmVespermallow window(dm, std::make_unique<Recorder>(&dm.app_settings, nullptr, nullptr));
  window.IsOnline = [] { return false; };
  window.show();
  QElapsedTimer waiting;
  waiting.start();
  while (!window.FirstShowDone() && waiting.elapsed() < 30000) app.processEvents(QEventLoop::AllEvents, 10);
  RecentCallList& list = window.recentList();

  db::Database other;
  server.OpenAsAnotherDesk(other, tdb.DatabasePath());
  PaintWatch watch(list);
  QElapsedTimer clock;
  clock.start();
  watch.clock = &clock;
  // The listener attaches after the first show: wait for it to be there before the first call.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1500) app.processEvents(QEventLoop::AllEvents, 10);

  std::vector<double> latencies;
  int missed = 0;
  for (int i = 1; i <= calls; ++i) {
    const QDateTime now = QDateTime::currentDateTime();
    const std::string file = "live_" + std::to_string(i) + ".wav";
    const std::string time = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    watch.awaited = QString::fromStdString(file);
    watch.painted_at = -1;
    other.ExecuteImmediate("INSERT INTO VESPERMALLOW (OID, INOUT, STIME, ETIME, RECFILE, RECFILESIZE) VALUES ('" +
                           MakeRecordId(i, now) + "', '', '" + time + "', '" + time + "', '" + file +
                           "', 0)");
    const qint64 committed = clock.nsecsElapsed();
    while (watch.painted_at < 0 && clock.nsecsElapsed() - committed < 5'000'000'000LL)
      app.processEvents(QEventLoop::AllEvents, 5);
    if (watch.painted_at < 0) {
      ++missed;
      continue;
    }
    latencies.push_back(static_cast<double>(watch.painted_at - committed) / 1e6);
    // A pause between calls, as between real ones.
    const qint64 pause_from = clock.elapsed();
    while (clock.elapsed() - pause_from < 100) app.processEvents(QEventLoop::AllEvents, 10);
  }
  std::sort(latencies.begin(), latencies.end());
  const auto at = [&](double q) {
    return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
  };
  std::printf("commit by another desk -> recent list painted with the row (Firebird server on loopback)\n");
  std::printf("| calls | shown | median (ms) | p95 (ms) | worst (ms) |\n|---|---|---|---|---|\n");
  std::printf("| %d | %zu | %.1f | %.1f | %.1f |\n", calls, latencies.size(), at(0.5), at(0.95),
              latencies.empty() ? 0.0 : latencies.back());
  return missed == 0 ? 0 : 1;
}
