// Load of several lines on one server database: N vespermallow-recorder processes (N = 1, 2, 4, 8
// and 16 unless given), each on an application folder of its own with a file input of short calls
// that start at the same moments on every line, all writing to one database on a Firebird server
// (the tests' throw-away server on a free port). For each N it reports:
//   - CPU per line: user + system time of the recorder processes over the run, divided by N;
//   - rows per second: takes whose row was completed, over the time from the first call's start to
//     the last row's completion;
//   - end to complete: from a take's end (the end of the quiet stretch after its call, from the
//     file's schedule) to its row being seen complete (RECFILESIZE set) by a poll of the server every
//     10 ms; it includes the recorder's detection step (one block, 186 ms at 11025 Hz 8-bit).
//
//   recorder_multi_line_bench [calls-per-line [N ...]]

#include "config/ini_file.h"
#include "db/data_module.h"
#include "db/query.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kLeadSeconds = 1.0;
constexpr double kCallSeconds = 1.0;
constexpr double kPeriodSeconds = 3.0;
constexpr double kEndDelaySeconds = 0.5;

double ChildrenCpuSeconds() {
  rusage r{};
  getrusage(RUSAGE_CHILDREN, &r);
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

bool Sox(const QStringList& args) { return QProcess::execute(QStringLiteral("sox"), args) == 0; }

// Lead silence, then `calls` tones of kCallSeconds one every kPeriodSeconds, 11025 Hz mono.
bool WriteCalls(const QString& path, int calls, const QString& scratch) {
  const QString lead = scratch + "/lead.wav", tone = scratch + "/tone.wav", gap = scratch + "/gap.wav";
  auto silence = [](const QString& file, double seconds) {
    return Sox({"-n", "-r", "11025", "-c", "1", "-b", "16", file, "trim", "0", QString::number(seconds)});
  };
  if (!silence(lead, kLeadSeconds) || !silence(gap, kPeriodSeconds - kCallSeconds)) return false;
  if (!Sox({"-n", "-r", "11025", "-c", "1", "-b", "16", tone, "synth", QString::number(kCallSeconds), "sine", "440",
            "vol", "0.5"}))
    return false;
  QStringList parts{lead};
  for (int i = 0; i < calls; ++i) parts << tone << gap;
  return Sox(parts << path);
}

bool WriteLineSettings(const QString& folder, const FirebirdTestServer& server, const QString& database_folder) {
  QDir().mkpath(folder + "System");
  QDir().mkpath(folder + "DataVoice");
  IniFile ini(folder + "System/vespermallow.ini");
  ini.WriteString("SECTION_BASE", "RECORD_WAVEIN_RECORD_PATH", QFile::encodeName(folder + "DataVoice/").toStdString());
  ini.WriteString("SECTION_BASE", "sound_level_endtimes", std::to_string(kEndDelaySeconds));
  ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
  ini.WriteString("DATABASE_PATH", "database_server_domain", server.AddressWithPort().toStdString());
  ini.WriteString("DATABASE_PATH", "databasecs_address_path", QFile::encodeName(database_folder).toStdString());
  return ini.Save();
}

double Percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
  return values[std::min(at, values.size() - 1)];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
  std::vector<int> counts;
  for (int i = 2; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {1, 2, 4, 8, 16};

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
  const QString database_folder = tdb.folder().path() + "Database";
  WriteLineSettings(tdb.folder().path(), server, database_folder);
  TDm dm;
  if (!dm.fdbTel.Connected()) {
    std::fprintf(stderr, "cannot connect to the server database\n");
    return 1;
  }
  QTemporaryDir scratch;
  const QString calls_file = scratch.path() + "/calls.wav";
  if (!WriteCalls(calls_file, calls, scratch.path())) {
    std::fprintf(stderr, "sox failed\n");
    return 1;
  }

  std::printf("%d calls of %.1f s per line, one every %.1f s, quiet rule %.1f s; Firebird server on loopback\n\n",
              calls, kCallSeconds, kPeriodSeconds, kEndDelaySeconds);
  std::printf("| lines | takes | rows complete | CPU per line (s) | CPU per line (%% of a core) | rows/s | end→complete median (ms) | p95 (ms) | max (ms) |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  std::fflush(stdout);

  for (const int n : counts) {
    dm.fdbTel.ExecuteImmediate("DELETE FROM VESPERMALLOW");
    std::vector<std::unique_ptr<QTemporaryDir>> folders;
    for (int i = 0; i < n; ++i) {
      folders.push_back(std::make_unique<QTemporaryDir>());
      WriteLineSettings(folders.back()->path() + "/", server, database_folder);
    }
    const double cpu_before = ChildrenCpuSeconds();
    // Late enough for every process to have started and connected.
    const QDateTime begin = QDateTime::currentDateTimeUtc().addMSecs(3000 + 250 * n);
    std::vector<std::unique_ptr<QProcess>> processes;
    for (int i = 0; i < n; ++i) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert("VESPERMALLOW_HOME", folders[static_cast<std::size_t>(i)]->path() + "/");
      env.insert("VESPERMALLOW_INPUT_START", QString::number(begin.toMSecsSinceEpoch()));
      auto p = std::make_unique<QProcess>();
      p->setProcessEnvironment(env);
      p->setStandardOutputFile(QProcess::nullDevice());
      p->start(QStringLiteral(VM_RECORDER_PROGRAM), {"--input-file", calls_file});
      processes.push_back(std::move(p));
    }

    // Poll the server: when was each row first seen complete?
    std::map<std::string, std::pair<std::string, qint64>> completed;  // record handle -> (STIME, seen at)
    db::Transaction read(dm.fdbTel, db::Transaction::Kind::Read);
    for (;;) {
      bool running = false;
      for (auto& p : processes)
        if (p->state() != QProcess::NotRunning) running = true;
      {
        db::Query q(dm.fdbTel, read);
        q.SetSQL("SELECT RDB$DB_KEY, STIME FROM VESPERMALLOW WHERE RECFILESIZE > 0");
        q.Exec();
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        for (; !q.Eof(); q.Next()) completed.try_emplace(q.FieldAt(0).AsString(), q.FieldAt(1).AsString(), now);
      }
      read.Commit();
      if (!running) break;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      QThread::msleep(10);
    }
    const double cpu = ChildrenCpuSeconds() - cpu_before;

    // Each row's call from its start second; its take ended a quiet rule after the call.
    std::vector<double> latencies;
    qint64 last = begin.toMSecsSinceEpoch();
    for (const auto& [key, value] : completed) {
      const QDateTime start = QDateTime::fromString(QString::fromStdString(value.first), "yyyy-MM-dd HH:mm:ss");
      const double offset = (start.toMSecsSinceEpoch() + 500 - begin.toMSecsSinceEpoch()) / 1000.0 - kLeadSeconds;
      const int k = std::max(0, static_cast<int>(offset / kPeriodSeconds + 0.5));
      const double end_ms = begin.toMSecsSinceEpoch() +
                            1000.0 * (kLeadSeconds + k * kPeriodSeconds + kCallSeconds + kEndDelaySeconds);
      latencies.push_back(static_cast<double>(value.second) - end_ms);
      last = std::max(last, value.second);
    }
    const double span = (last - begin.toMSecsSinceEpoch() - 1000.0 * kLeadSeconds) / 1000.0;
    const double seconds_of_line = kLeadSeconds + calls * kPeriodSeconds;
    std::printf("| %d | %d | %zu | %.3f | %.2f | %.2f | %.0f | %.0f | %.0f |\n", n, n * calls, completed.size(), cpu / n,
                100.0 * cpu / n / seconds_of_line, span > 0 ? static_cast<double>(completed.size()) / span : 0.0,
                Percentile(latencies, 0.5), Percentile(latencies, 0.95), Percentile(latencies, 1.0));
    std::fflush(stdout);
  }
  return 0;
}
