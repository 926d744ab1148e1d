// caller_card_bench [--calls=N] [--members=M] [--rings=R] [--folder=DIR]
// The caller's card: from the end of a caller-ID burst on the line to the card shown in the real
// main window (offscreen), with what the office knows of the number read. The line is a file
// played on the real clock through the file input (blocks of 2048 bytes at 11025 Hz, as a sound
// card gives them); the database has N calls (default 1,000,000, 10,000 numbers) and M customers
// (default 100,000). R rings (default 20) alternate between a number with a hundred earlier calls
// (some of them missed),
// a customer's number and an unknown one. Prints every latency, then the median and the worst.
//
// --folder keeps the application folder with its database and reuses it on the next run (the
// calls and customers are made only when its database is new). The small run of the tests uses a
// few thousand calls.

#include "app/caller_card.h"
#include "app/main_window.h"
#include "appfolder/app_folder_setup.h"
#include "config/app_path.h"
#include "config/call_states.h"
#include "config/cp949.h"
#include "db/data_module.h"
#include "db/missed_calls.h"
#include "db/schema_upgrade.h"
#include "recorder/file_input.h"
#include "recorder/recorder.h"
#include "recorder/wave_devices.h"
#include "support/line_signals.h"
#include "../calllog/call_fill.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 11025;

class NoOutput : public WaveOutput {
 public:
  NoOutput() { SetDeviceID(0); }
  QString ProductName() const override { return QStringLiteral("none"); }
  void SetFileName(const QString& path) override { file_ = path; }
  QString FileName() const override { return file_; }
  long long LengthMs() const override { return 0; }
  void SetPositionMs(long long) override {}
  long long Position() const override { return 0; }

 protected:
  void DoOpen() override {}
  void DoStart() override {}
  void DoHalt() override {}
  void DoReset() override {}
  void DoClose() override {}

 private:
  QString file_;
};

int Arg(int argc, char** argv, const char* name, int fallback) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return std::atoi(argv[i] + prefix.size());
  return fallback;
}
QString TextArg(int argc, char** argv, const char* name) {
  const std::string prefix = std::string("--") + name + "=";
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return QString::fromLocal8Bit(argv[i] + prefix.size());
  return {};
}

void FillMembers(db::Database& fdb, int members) {
  fdb.ExecuteImmediate(
      "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE A VARCHAR(8); DECLARE B VARCHAR(8); DECLARE T VARCHAR(20); "
      "BEGIN WHILE (I < " + std::to_string(members) + ") DO BEGIN "
      "A = LPAD(CAST(MOD(I, 9000) + 1000 AS VARCHAR(8)), 4, '0'); "
      "B = LPAD(CAST(MOD(I * 7919, 10000) AS VARCHAR(8)), 4, '0'); "
      "IF (MOD(I, 2) = 0) THEN T = '  02)' || SUBSTRING(A FROM 2 FOR 3) || '-' || B; "
      "ELSE T = '031 ' || SUBSTRING(A FROM 2 FOR 3) || ' ' || B; "
      "INSERT INTO MEMBER (OID, NAME, OFFICE, GROUP1, TELNO, MEMO1) VALUES ("
      "'261201:000000:' || LPAD(CAST(:I AS VARCHAR(8)), 6, '0'), 'customer ' || CAST(:I AS VARCHAR(8)), "
      "'office', 'group', :T, 'memo of customer ' || CAST(:I AS VARCHAR(8))); I = I + 1; END END");
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int calls = Arg(argc, argv, "calls", 1000000);
  const int members = Arg(argc, argv, "members", 100000);
  const int rings = Arg(argc, argv, "rings", 20);
  QTemporaryDir temp;
  QString folder = TextArg(argc, argv, "folder");
  if (folder.isEmpty()) folder = temp.path();
  QDir().mkpath(folder);
  qputenv("VESPERMALLOW_HOME", QDir(folder).absolutePath().toLocal8Bit() + "/");

  const SetupOutcome setup = SetUpApplicationFolder(folder);
  if (setup.result == SetupResult::Failed) {
    std::fprintf(stderr, "%s\n", qPrintable(setup.message));
    return 1;
  }
  if (setup.result == SetupResult::Created) {
    QElapsedTimer fill;
    fill.start();
    FillCalls(setup.database_path.toStdString(), calls);
    db::Database fdb;
    fdb.SetDatabaseName(setup.database_path.toStdString());
    fdb.Open();
    // Directions as the program writes them; numbers ending in 07 (one call in a hundred) miss
    // their calls for 10,000 seconds, then answer them for as long, and so on.
    const std::string n = "CAST(SUBSTRING(OID FROM 15 FOR 6) AS INTEGER)";
    fdb.ExecuteImmediate("UPDATE VESPERMALLOW SET INOUT = IIF(INOUT = 'OUT', '" +
                         cp949::FromQStringLossy(QStringLiteral("발신")) + "', '" +
                         cp949::FromQStringLossy(QStringLiteral("수신")) + "'), STATE = IIF(MOD(" + n +
                         ", 100) = 7 AND MOD(" + n + ", 20000) >= 10000, '" + cp949::FromQStringLossy(kMissedCallState) +
                         "', '')");
    FillMembers(fdb, members);
    UpgradeSchema(fdb);
    std::printf("made %d calls and %d customers in %lld ms\n", calls, members, static_cast<long long>(fill.elapsed()));
  } else {
    // The rows an earlier run's rings left (missed calls of today) go, so every run starts alike.
    db::Database fdb;
    fdb.SetDatabaseName(setup.database_path.toStdString());
    fdb.Open();
    fdb.ExecuteImmediate("DELETE FROM VESPERMALLOW WHERE STIME > '2021'");
    std::printf("reusing %s\n", qPrintable(setup.database_path));
  }

  // The numbers rung: a number with calls (010)NNNN-5678), a customer (02)...), an unknown one.
  std::vector<std::string> numbers;
  for (int i = 0; i < rings; ++i) {
    if (i % 3 == 0) numbers.push_back("010" + QStringLiteral("%1").arg((7 + 100 * (i * 37)) % std::min(calls, 10000), 4, 10, QLatin1Char('0')).toStdString() + "5678");
    if (i % 3 == 1) {
      const int m = (i * 101) % members / 2 * 2;  // an even one: a Seoul number
      numbers.push_back("02" + QStringLiteral("%1").arg(m % 9000 + 1000).toStdString().substr(1) +
                        QStringLiteral("%1").arg((m * 7919) % 10000, 4, 10, QLatin1Char('0')).toStdString());
    }
    if (i % 3 == 2) numbers.push_back("0709" + std::to_string(1000000 + i));
  }
  // The line: a ring's burst every six seconds (a repeat within three is the same burst).
  std::vector<float> line = line_signals::Tone(1.0, 0, 0, kRate);
  std::vector<long long> burst_end_ms;
  for (const std::string& n : numbers) {
    line_signals::Append(line, line_signals::FskBurst(line_signals::SingleDataMessage("12161030", n),
                                                      line_signals::Modem::kBell202, kRate, 0.2));
    burst_end_ms.push_back(static_cast<long long>(line.size()) * 1000 / kRate);
    line_signals::Append(line, line_signals::Tone(5.0, 0, 0, kRate));
  }
  const QString wav = QDir(folder).filePath(QStringLiteral("line.wav"));
  if (!line_signals::WriteWav8(wav.toStdString(), line_signals::ToUnsigned8(line), kRate)) return 1;

  TDm dm;
  if (!dm.fdbTel.Connected()) {
    std::fprintf(stderr, "no database\n");
    return 1;
  }
  {
    QElapsedTimer t;
    t.start();
    const auto missed = UnreturnedMissedCallers(dm.fdbTel);
    std::printf("missed-call list: %zu numbers read in %lld ms (off the window's thread in the program)\n", missed.size(),
                static_cast<long long>(t.elapsed()));
  }
  dm.app_settings.sound_auto_recording = 1;
  dm.app_settings.sound_level_base = 100;  // bursts start no take
  dm.app_settings.line_signal_reading = 1;
  auto input = std::make_unique<FileInput>(wav);
  FileInput* file_input = input.get();
  const QDateTime line_start = QDateTime::currentDateTimeUtc().addMSecs(3000);
  input->SetLineStartAt(line_start);
  auto recorder = std::make_unique<Recorder>(&dm.app_settings, std::move(input), std::make_unique<NoOutput>());
  TfrmVespermallow window(dm, std::move(recorder));
  window.IsOnline = [] { return false; };

  std::vector<long long> latencies;
  QObject::connect(&window, &TfrmVespermallow::callerCardShown, [&] {
    window.callerCard().repaint();  // drawn, not only laid out
    const long long now = QDateTime::currentMSecsSinceEpoch();
    const std::size_t i = latencies.size();
    if (i >= burst_end_ms.size()) return;
    const long long latency = now - (line_start.toMSecsSinceEpoch() + burst_end_ms[i]);
    latencies.push_back(latency);
    std::printf("ring %zu %s: %lld ms  [%s]\n", i + 1, numbers[i].c_str(), latency,
                window.callerCard().Summary().toLocal8Bit().constData());
    std::fflush(stdout);
  });
  QObject::connect(file_input, &FileInput::finished, &app, [&] { QTimer::singleShot(1500, &app, &QApplication::quit); });
  window.show();
  app.exec();
  window.FormClose();

  if (latencies.size() != numbers.size()) {
    std::fprintf(stderr, "%zu of %zu rings shown\n", latencies.size(), numbers.size());
    return 1;
  }
  std::vector<long long> sorted = latencies;
  std::sort(sorted.begin(), sorted.end());
  const long long median = sorted[sorted.size() / 2];
  const long long worst = sorted.back();
  std::printf("calls=%d members=%d rings=%d: end of burst to card shown median %lld ms, worst %lld ms (goal 300)\n",
              calls, members, rings, median, worst);
  return 0;
}
