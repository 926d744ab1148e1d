// statistics_bench [--rows=N] [--runs=R] [--folder=DIR] [--day=YYYY-MM-DD] [--print-sql]
// A call table of N calls (default 1,000,000) spread over one month (March 2024): directions, missed
// calls, callers by name and by number, lengths up to ten minutes. With --folder the application
// folder is made there once and reused by later runs. Measures, over that month or with --day over
// that one day of it:
//   - the statistics window: until it is on screen and answering, until every chart is in, and
//     the longest the window thread did not answer meanwhile;
//   - each statement of the window, run the way the window runs it (our data layer, on its own
//     connection), against the same statement with the same values run by isql-fb in the same
//     run, R times each in turns; medians. isql-fb's figure is its own "Elapsed time" of the
//     statement (SET STATS), so neither side pays for starting or attaching.
// The embedded engine gives a database file to one process at a time: each side attaches in turn.
// --print-sql prints the statements as isql-fb is given them (CP949 texts) and ends.

#include "../calllog/call_fill.h"
#include "appfolder/app_folder_setup.h"
#include "config/app_path.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/database.h"
#include "db/query.h"
#include "db/sql_params.h"
#include "stats/call_statistics.h"
#include "stats/statistics_window.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

std::string Cp(const char* utf8) { return cp949::FromQStringLossy(QString::fromUtf8(utf8)); }

// One month of calls, made by the server itself: a call every 2.6 s on average from 2024-03-01.
void FillMonth(const std::string& path, int rows) {
  db::Database fdb;
  fdb.SetDatabaseName(path);
  fdb.Open();
  const std::string stamp = kStampOfX;
  const std::string step = std::to_string(31.0 * 86400.0 / rows);
  fdb.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE X TIMESTAMP; DECLARE S VARCHAR(30); DECLARE E VARCHAR(30); "
      "DECLARE D VARCHAR(4); DECLARE ST VARCHAR(20); "
      "BEGIN WHILE (I < " + std::to_string(rows) + ") DO BEGIN "
      "X = DATEADD(CAST(I * " + step + " AS INTEGER) SECOND TO TIMESTAMP '2024-03-01 00:00:00'); S = " + stamp + "; "
      "X = DATEADD(5 + MOD(I * 7, 600) SECOND TO X); E = " + stamp + "; "
      "D = CASE WHEN MOD(I, 10) < 6 THEN '" + Cp("수신") + "' WHEN MOD(I, 10) < 9 THEN '" + Cp("발신") + "' ELSE '" +
      Cp("기타") + "' END; "
      "ST = CASE WHEN MOD(I, 10) < 6 AND MOD(I, 7) = 0 THEN '" + Cp("부재중") + "' ELSE '' END; "
      "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, TIMES, RECFILE, RECFILESIZE, NAME, OFFICE, "
      "GROUP1, BIGO1, BIGO2, BIGO3) VALUES ('240301:000000:' || LPAD(CAST(MOD(:I, 1000000) AS VARCHAR(8)), 6, '0'), "
      ":D, :ST, '010)' || LPAD(CAST(MOD(:I * 13, 20000) AS VARCHAR(8)), 4, '0') || '-' || "
      "LPAD(CAST(MOD(:I, 7) AS VARCHAR(8)), 4, '0'), SUBSTRING(:S FROM 1 FOR 19), SUBSTRING(:E FROM 1 FOR 19), '', "
      "'rec' || CAST(:I AS VARCHAR(12)) || '.wav', MOD(:I, 100000) * 13, "
      "IIF(MOD(:I, 2) = 0, 'caller ' || CAST(MOD(:I, 5000) AS VARCHAR(8)), ''), "
      "'office ' || CAST(MOD(:I, 300) AS VARCHAR(8)), 'group', '', '', ''); I = I + 1; END END");
  fdb.Close();
}

// The statement with its parameters written in as literals, for isql-fb.
std::string Inline(const StatisticsStatement& s) {
  const db::ParsedSql parsed = db::ParseNamedParams(s.sql);
  db::NamedValues values;
  for (const auto& [name, value] : s.params) db::SetNamedValue(values, name, value);
  const std::vector<db::Value> ordered = db::ValuesInOrder(values, parsed.params);
  std::string out;
  std::size_t next = 0;
  for (const char c : parsed.text) {
    if (c != '?') {
      out += c;
      continue;
    }
    const db::Value& v = ordered.at(next++);
    if (v.kind() == db::Value::Kind::Text) {
      std::string quoted = "'";
      for (const char ch : v.AsString()) quoted += ch == '\'' ? std::string("''") : std::string(1, ch);
      out += quoted + "'";
    } else {
      out += v.AsString();
    }
  }
  return out;
}

struct IsqlRun {
  double ms = -1;      // isql-fb's own elapsed time for the statement; -1 when it failed
  int rows = 0;        // how many rows the result has
  QString first_row;   // as printed
};

IsqlRun RunIsql(const std::string& path, const std::string& sql) {
  IsqlRun run;
  // From a file: read from its standard input, isql-fb's line editor changes the CP949 bytes of
  // the literals, and the statement is another one.
  QTemporaryFile script;
  const std::string text = "SET STATS ON;\nSET COUNT ON;\n" + sql + ";\nQUIT;\n";
  if (!script.open() || script.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
      !script.flush()) {
    std::fprintf(stderr, "cannot write the script for isql-fb\n");
    return run;
  }
  QProcess isql;
  isql.start(QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-s"), QStringLiteral("1"),
                                        QStringLiteral("-i"), script.fileName(), QString::fromStdString(path)});
  if (!isql.waitForStarted()) {
    std::fprintf(stderr, "isql-fb does not start (firebird3.0-utils)\n");
    return run;
  }
  isql.closeWriteChannel();
  isql.waitForFinished(-1);
  // The column titles, a line of "=", the rows (the titles again every so many), then the
  // statement's figures: "Records affected: 2976", "Elapsed time= 0.123 sec".
  const QString out = QString::fromLocal8Bit(isql.readAllStandardOutput());
  const QString err = QString::fromLocal8Bit(isql.readAllStandardError());
  const auto m = QRegularExpression(QStringLiteral("Elapsed time\\s*=\\s*([0-9.]+)")).match(out);
  const auto count = QRegularExpression(QStringLiteral("Records affected:\\s*([0-9]+)")).match(out);
  if (isql.exitCode() != 0 || !m.hasMatch() || !count.hasMatch()) {
    std::fprintf(stderr, "isql-fb: %s\n", qPrintable(err));
    return run;
  }
  const QStringList lines = out.split(QLatin1Char('\n'));
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (lines[i].startsWith(QLatin1Char('='))) {
      run.first_row = lines[i + 1].simplified();
      break;
    }
  }
  run.rows = count.captured(1).toInt();
  run.ms = m.captured(1).toDouble() * 1000.0;
  return run;
}

double Median(std::vector<double> v) {
  if (v.empty()) return -1;
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 1000000, runs = 5;
  QString folder_arg;
  QDate day;
  bool print_sql = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--rows=", 7) == 0) rows = std::atoi(argv[i] + 7);
    if (std::strncmp(argv[i], "--runs=", 7) == 0) runs = std::max(1, std::atoi(argv[i] + 7));
    if (std::strncmp(argv[i], "--folder=", 9) == 0) folder_arg = QString::fromLocal8Bit(argv[i] + 9);
    if (std::strncmp(argv[i], "--day=", 6) == 0) day = QDate::fromString(QString::fromLatin1(argv[i] + 6), Qt::ISODate);
    if (std::strcmp(argv[i], "--print-sql") == 0) print_sql = true;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  QTemporaryDir temp;
  const QString folder = folder_arg.isEmpty() ? temp.path() : folder_arg;
  const QString database = QDir(folder).filePath(QStringLiteral("Database/vespermallowdb.fdb"));
  QElapsedTimer t;
  if (!QFile::exists(database)) {
    QDir().mkpath(folder);
    const SetupOutcome outcome = SetUpApplicationFolder(folder);
    if (outcome.result != SetupResult::Created) {
      std::fprintf(stderr, "%s\n", outcome.message.toLocal8Bit().constData());
      return 1;
    }
    t.start();
    FillMonth(database.toStdString(), rows);
    std::printf("calls: %d in March 2024 (made in %.1f s)\n", rows, t.elapsed() / 1000.0);
  } else {
    std::printf("calls: reusing %s\n", qPrintable(database));
  }
  SetApplicationFolderForProcess(folder);

  HistorySearchFilter period;
  period.from = QDateTime(day.isValid() ? day : QDate(2024, 3, 1), QTime(0, 0, 0));
  period.to = QDateTime(day.isValid() ? day : QDate(2024, 3, 31), QTime(23, 59, 59));
  std::printf("period: %s to %s\n", qPrintable(period.from.toString(Qt::ISODate)),
              qPrintable(period.to.toString(Qt::ISODate)));
  const auto statements = BuildStatisticsStatements(period);
  if (print_sql) {
    for (const StatisticsStatement* st : {&statements->per_day_hour, &statements->top_callers, &statements->missed})
      std::printf("%s;\n", Inline(*st).c_str());
    return 0;
  }

  {
    TDm dm;
    if (!dm.ConnectDatabase()) {
      std::fprintf(stderr, "cannot open the database\n");
      return 1;
    }
    // The window thread's longest silence: a timer that should fire every 5 ms.
    QElapsedTimer beat;
    double longest_gap = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
      longest_gap = std::max(longest_gap, static_cast<double>(beat.nsecsElapsed()) / 1e6);
      beat.restart();
    });
    for (int run = 0; run < runs; ++run) {
      bool done = false;
      t.restart();
      auto* window = new TfrmStatistics(dm);
      QObject::connect(window, &TfrmStatistics::statisticsFinished, [&] { done = true; });
      window->SetFilter(period);
      window->show();
      QCoreApplication::processEvents();
      const double open_ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
      beat.start();
      longest_gap = 0;
      ticker.start(5);
      while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
      ticker.stop();
      const double all_ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
      std::printf("window, run %d: on screen and answering %.0f ms; every chart in %.0f ms; "
                  "longest the window did not answer %.0f ms\n",
                  run + 1, open_ms, all_ms, longest_gap);
      delete window;
    }
  }

  // Each side's answer in a few words, so a statement isql-fb runs otherwise shows.
  struct Aggregate {
    const char* name;
    StatisticsStatement statement;
    std::function<std::string(db::Database&)> ours;
    std::function<std::string(const IsqlRun&)> peer;
  };
  const auto row_count = [](std::size_t n) { return std::to_string(n) + " rows"; };
  const StatisticsStatements& s = *statements;
  std::vector<Aggregate> aggregates = {
      {"calls, talk time and weekday by hour", s.per_day_hour,
       [&](db::Database& db) { return row_count(ReadCallsPerDayAndHour(db, s.per_day_hour).size()); },
       [&](const IsqlRun& isql) { return row_count(static_cast<std::size_t>(isql.rows)); }},
      {"top 10 callers", s.top_callers,
       [&](db::Database& db) { return row_count(ReadTopCallers(db, s.top_callers).size()); },
       [&](const IsqlRun& isql) { return row_count(static_cast<std::size_t>(isql.rows)); }},
      {"missed, returned and the median time to the call back", s.missed,
       [&](db::Database& db) {
         const MissedSummary m = ReadMissedSummary(db, s.missed);
         return std::to_string(m.missed) + " " + std::to_string(m.returned) + " " + std::to_string(m.called_back);
       },
       [&](const IsqlRun& isql) { return isql.first_row.section(QLatin1Char(' '), 0, 2).toStdString(); }},
  };
  std::printf("\n| aggregate | ours (median of %d) | isql-fb (median of %d) | ratio |\n|---|---|---|---|\n", runs, runs);
  bool within = true;
  for (const Aggregate& a : aggregates) {
    std::vector<double> ours, peer;
    const std::string inlined = Inline(a.statement);
    for (int run = 0; run <= runs; ++run) {  // run 0 warms the page cache for both
      std::string answer;
      {
        db::Database db;
        db.SetDatabaseName(database.toStdString());
        db.Open();
        QElapsedTimer w;
        w.start();
        answer = a.ours(db);
        if (run > 0) ours.push_back(static_cast<double>(w.nsecsElapsed()) / 1e6);
      }
      const IsqlRun isql = RunIsql(database.toStdString(), inlined);
      if (isql.ms < 0) return 1;
      if (a.peer(isql) != answer) {
        std::fprintf(stderr, "%s: ours answers \"%s\", isql-fb \"%s\"\n", a.name, answer.c_str(),
                     a.peer(isql).c_str());
        return 1;
      }
      if (run > 0) peer.push_back(isql.ms);
    }
    const double o = Median(ours), p = Median(peer);
    const double ratio = o / std::max(p, 1.0);
    within = within && ratio <= 1.5;
    std::printf("| %s | %.0f ms | %.0f ms | %.2f |\n", a.name, o, p, ratio);
  }
  std::printf("\nevery aggregate within 1.5x of isql-fb: %s\n", within ? "yes" : "no");
  return 0;
}
