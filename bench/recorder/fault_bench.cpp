// vespermallow-recorder through the faults of an office: a long line of many calls is played into
// the test sound server's capture source in real time, while the capture source is unplugged and
// plugged in again at random moments, and the Firebird server holding the call table is stopped
// and started again at other random moments (a restart, a network drop). Afterwards the take files
// and the call rows are checked against the calls of the line:
//
//   calls in the recording, take files made, rows complete, rows missing, rows doubled,
//   seconds of call sound in no file (apart from what was played while the source was unplugged)
//
//   recorder_fault_bench [--calls N] [--seed S] [--unplug-every SECONDS] [--halt-every SECONDS]
//   [--freeze] [--detail] [--reach SECONDS]
//   (100 calls, seed 1, unplugged every 40 s, server stopped every 60 s; 0 turns a fault off;
//   --freeze: the server is frozen (SIGSTOP, as a network drop on an open link looks to its
//   clients) instead of stopped; --detail lists every stretch of call sound lost outside unplugged
//   time, with the faults, and how far each file lay from where its time put it)
//
// A file's place in the line is found from the time it was last written (its end) and then made
// exact by matching its loudness, 10 ms at a time, against the line's, up to --reach seconds (12)
// either way. The reach must be wide: when this process is starved of the processor, pacat runs dry
// and plays the rest of the line later, so the line falls behind the clock by seconds until pacat
// is started again at the next plug-in. A narrow reach then puts the files in the wrong place and
// counts sound as lost that is in them.

#include "callrows/call_row_journal.h"
#include "config/app_settings.h"
#include "config/ini_file.h"
#include "config/settings_file.h"
#include "db/data_module.h"
#include "db/database.h"
#include "db/query.h"
#include "recorder/wave_file.h"
#include "support/audio/test_sound_server.h"
#include "support/db/firebird_test_server.h"
#include "support/db/test_database.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int kRate = 11025;
constexpr int kFrame = kRate / 100;  // 10 ms

struct Span {
  long long from, to;  // samples of the line
};

std::vector<float> ReadMono(const QString& path) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  std::vector<float> mono(static_cast<std::size_t>(info.frames));
  for (sf_count_t i = 0; i < info.frames; ++i) mono[static_cast<std::size_t>(i)] = all[static_cast<std::size_t>(i * info.channels)];
  return mono;
}

// Loudness of each 10 ms.
std::vector<double> Envelope(const std::vector<float>& s) {
  std::vector<double> e(s.size() / kFrame);
  for (std::size_t i = 0; i < e.size(); ++i) {
    double sum = 0;
    for (int k = 0; k < kFrame; ++k) sum += std::fabs(s[i * kFrame + static_cast<std::size_t>(k)]);
    e[i] = std::log(1e-4 + sum / kFrame);
  }
  return e;
}

// The frame of the line where `file` fits best, near `guess`.
long long Align(const std::vector<double>& line, const std::vector<double>& file, long long guess, int reach) {
  double best = -2;
  long long best_at = guess;
  const auto n = static_cast<long long>(file.size());
  for (long long at = guess - reach; at <= guess + reach; ++at) {
    if (at < 0 || at + n > static_cast<long long>(line.size())) continue;
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (long long i = 0; i < n; ++i) {
      const double a = line[static_cast<std::size_t>(at + i)], b = file[static_cast<std::size_t>(i)];
      sa += a, sb += b, saa += a * a, sbb += b * b, sab += a * b;
    }
    const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
    const double r = va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : -1;
    if (r > best) best = r, best_at = at;
  }
  return best_at;
}

// Length of `span` not inside any of `cover` (sorted, may overlap).
long long Uncovered(Span span, const std::vector<Span>& cover) {
  long long missing = 0, at = span.from;
  for (const Span& c : cover) {
    if (c.to <= at) continue;
    if (c.from >= span.to) break;
    if (c.from > at) missing += c.from - at;
    at = std::max(at, c.to);
    if (at >= span.to) break;
  }
  if (at < span.to) missing += span.to - at;
  return missing;
}

std::vector<Span> Merged(std::vector<Span> spans) {
  std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
  std::vector<Span> out;
  for (const Span& s : spans) {
    if (!out.empty() && s.from <= out.back().to) {
      out.back().to = std::max(out.back().to, s.to);
    } else {
      out.push_back(s);
    }
  }
  return out;
}

// The line: silence, then for each call a gap of 3 to 6 s and a spoken sentence.
bool MakeLine(int calls, std::mt19937& random, std::vector<float>& line, std::vector<Span>& call_spans) {
  static const char* kSentences[] = {
      "Hello, I am calling about my order from last week.",
      "Good morning, could you tell me when the delivery arrives?",
      "This is the accounts office, we have a question about the invoice.",
      "I would like to change the address for the next shipment please.",
      "Can you call me back this afternoon on my mobile number?",
      "The parts arrived but one of the boxes was damaged.",
  };
  QTemporaryDir tmp;
  std::uniform_real_distribution<double> gap(3.0, 6.0);
  line.assign(kRate * 2, 0.0f);
  for (int i = 0; i < calls; ++i) {
    const QString wav = tmp.filePath(QStringLiteral("call.wav"));
    const QString text = QStringLiteral("Call number %1. %2").arg(i + 1).arg(QString::fromLatin1(kSentences[i % 6]));
    if (!test_sounds::SilenceSpeechSilence(wav, 0.0, text, 0.0)) return false;
    const std::vector<float> speech = ReadMono(wav);
    line.insert(line.end(), static_cast<std::size_t>(gap(random) * kRate), 0.0f);
    call_spans.push_back({static_cast<long long>(line.size()), static_cast<long long>(line.size() + speech.size())});
    line.insert(line.end(), speech.begin(), speech.end());
  }
  line.insert(line.end(), kRate * 4, 0.0f);
  return true;
}

// Plays the line into the capture source at its own pace, from a thread of its own: stopping and
// starting the database server takes seconds, and a feed held up meanwhile would make pacat run dry
// and play the rest of the line later (a telephone line does not wait). Samples due while the
// source is unplugged are dropped, as a telephone line goes on whether anyone listens or not.
class LineFeeder {
 public:
  explicit LineFeeder(const std::vector<float>& line) : line_(line) {}
  ~LineFeeder() { Finish(); }
  void Begin() {
    clock_.start();
    Connect();
    thread_ = std::thread([this] {
      while (!stop_ && Pump()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      done_ = true;
    });
  }
  bool Done() const { return done_; }
  long long Position() const { return at_; }
  // pacat plays what it was given late by the time it took to start; killed, it would take the
  // last of it along, unplayed, and that sound would count as lost. It plays it all first.
  // Returns the line's position: what comes after it is not played until Connect.
  long long Disconnect() {
    std::lock_guard lock(mutex_);
    if (pipe_ < 0) return at_;
    ::close(pipe_);
    pipe_ = -1;
    for (int i = 0; i < 1000; ++i) {
      if (::waitpid(pacat_, nullptr, WNOHANG) == pacat_) return at_;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ::kill(pacat_, SIGKILL);
    ::waitpid(pacat_, nullptr, 0);
    return at_;
  }
  // Returns the line's position: what comes after it is played.
  long long Connect() {
    std::lock_guard lock(mutex_);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return at_;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
    const char* argv[] = {"pacat", "--playback", "-d", "fakemic", "--raw", "--format=s16le", "--rate=11025",
                          "--channels=1", "--latency-msec=40", nullptr};
    const int failed = ::posix_spawnp(&pacat_, "pacat", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[0]);
    if (failed != 0) {
      ::close(fds[1]);
      return at_;
    }
    pipe_ = fds[1];
    return at_;
  }
  void Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // Wall time (ms since the epoch) at which line sample 0 was due.
  qint64 StartedAtMs() const { return started_at_ms_; }
  void StampStart() { started_at_ms_ = QDateTime::currentMSecsSinceEpoch(); }

 private:
  // Writes what is due by now; false at the end of the line.
  bool Pump() {
    std::lock_guard lock(mutex_);
    const long long at = at_;
    const long long due = std::min<long long>(static_cast<long long>(line_.size()), clock_.nsecsElapsed() * kRate / 1000000000LL);
    if (due > at) {
      if (pipe_ >= 0) {
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(due - at));
        for (std::size_t i = 0; i < pcm.size(); ++i) {
          pcm[i] = static_cast<std::int16_t>(std::lround(std::clamp(line_[static_cast<std::size_t>(at) + i], -1.0f, 1.0f) * 32767));
        }
        const char* bytes = reinterpret_cast<const char*>(pcm.data());
        std::size_t left = pcm.size() * 2;
        while (left > 0) {
          const ssize_t n = ::write(pipe_, bytes, left);
          if (n <= 0) break;  // pacat gone: the line goes on without it
          bytes += n;
          left -= static_cast<std::size_t>(n);
        }
      }
      at_ = due;
    }
    return due < static_cast<long long>(line_.size());
  }

  const std::vector<float>& line_;
  QElapsedTimer clock_;
  std::atomic<long long> at_{0};
  std::atomic<bool> stop_{false}, done_{false};
  std::mutex mutex_;
  std::thread thread_;
  int pipe_ = -1;
  pid_t pacat_ = -1;
  qint64 started_at_ms_ = 0;
};

// RECFILE -> (has an end time, size) of every call row.
using RowsByFile = std::map<std::string, std::vector<std::pair<bool, long long>>>;

RowsByFile ReadRows(db::Database& database) {
  RowsByFile rows;
  db::Transaction read(database, db::Transaction::Kind::Read);
  db::Query q(database, read);
  q.SetSQL("SELECT RECFILE, ETIME, RECFILESIZE FROM VESPERMALLOW");
  q.Exec();
  for (; !q.Eof(); q.Next()) rows[q.FieldAt(0).AsString()].push_back({!q.FieldAt(1).IsNull(), q.FieldAt(2).AsInteger()});
  return rows;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::signal(SIGPIPE, SIG_IGN);  // a pacat that is gone fails the feed's write instead
  int calls = 100;
  unsigned seed = 1;
  double unplug_every = 40.0;
  double halt_every = 60.0;
  bool detail = false;
  bool freeze = false;
  double reach_seconds = 12.0;
  for (int i = 1; i < argc; ++i) {
    if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--detail")) detail = true;
    if (QString::fromLocal8Bit(argv[i]) == QStringLiteral("--freeze")) freeze = true;
  }
  for (int i = 1; i + 1 < argc; ++i) {
    const QString key = QString::fromLocal8Bit(argv[i]);
    if (key == QStringLiteral("--calls")) calls = std::atoi(argv[i + 1]);
    if (key == QStringLiteral("--seed")) seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    if (key == QStringLiteral("--unplug-every")) unplug_every = std::atof(argv[i + 1]);
    if (key == QStringLiteral("--halt-every")) halt_every = std::atof(argv[i + 1]);
    if (key == QStringLiteral("--reach")) reach_seconds = std::atof(argv[i + 1]);
  }
  std::mt19937 random(seed);

  std::vector<float> line;
  std::vector<Span> call_spans;
  std::fprintf(stderr, "making a line of %d calls...\n", calls);
  if (!MakeLine(calls, random, line, call_spans)) {
    std::fprintf(stderr, "cannot make the line (espeak-ng, sox)\n");
    return 1;
  }
  std::fprintf(stderr, "line: %.0f s\n", static_cast<double>(line.size()) / kRate);

  TestDatabase tdb;
  if (!tdb.ok()) {
    std::fprintf(stderr, "%s\n", qPrintable(tdb.error()));
    return 1;
  }
  {
    AppSettings s = DefaultAppSettings();
    LoadAppSettings(s);
    s.RECORD_WAVEIN_DEVICEID = -1;
    s.RECORD_WAVEOUT_RECORD_FORMAT = 0;
    s.sound_auto_recording = 1;
    s.sound_level_endtimes = 1.5f;
    s.sound_level_stoptimes = 0;
    SaveAppSettings(s);
  }
  // With server stops the call table lives on the tests' Firebird server; the recorder inherits
  // the account through ISC_USER / ISC_PASSWORD.
  FirebirdTestServer db_server;
  const QString database_path = tdb.folder().path() + QStringLiteral("Database/vespermallowdb.fdb");
  if (halt_every > 0) {
    if (!db_server.Start()) {
      std::fprintf(stderr, "Firebird server: %s\n", qPrintable(db_server.error()));
      return 1;
    }
    qputenv("ISC_USER", db_server.user().toUtf8());
    qputenv("ISC_PASSWORD", db_server.password().toUtf8());
    IniFile ini(MainSettingsPath());
    ini.WriteInteger("DATABASE_PATH", "clientserver_mode", 1);
    ini.WriteString("DATABASE_PATH", "database_server_domain", db_server.AddressWithPort().toStdString());
    ini.WriteString("DATABASE_PATH", "databasecs_address_path",
                    QFile::encodeName(tdb.folder().path() + QStringLiteral("Database")).toStdString());
    if (!ini.Save()) return 1;
  }
  TestSoundServer server;
  QString why;
  if (!server.Start(&why)) {
    std::fprintf(stderr, "test sound server: %s\n", qPrintable(why));
    return 1;
  }

  QProcess recorder;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("VESPERMALLOW_HOME"), tdb.folder().path());
  recorder.setProcessEnvironment(env);
  recorder.start(QStringLiteral(VM_RECORDER_PROGRAM), {});
  if (!recorder.waitForStarted(5000)) return 1;
  QThread::msleep(2500);

  // Faults: unplugged at random moments (exponential gaps, at least 8 s apart) for 2 to 8 s.
  std::exponential_distribution<double> next_fault(1.0 / unplug_every);
  std::uniform_real_distribution<double> unplugged_for(2.0, 8.0);
  std::vector<Span> unplugged;
  std::vector<Span> halted;  // line samples while the database server was down
  LineFeeder feeder(line);
  feeder.StampStart();
  feeder.Begin();
  QElapsedTimer clock;
  clock.start();
  double fault_at = unplug_every > 0 ? 8.0 + next_fault(random) : 1e18;
  double plug_at = -1;
  int unplugs = 0;
  // Server stops: exponential gaps (at least 10 s apart), each 3 to 20 s long.
  std::exponential_distribution<double> next_halt(halt_every > 0 ? 1.0 / halt_every : 1.0);
  std::uniform_real_distribution<double> halted_for(3.0, 20.0);
  double halt_at = halt_every > 0 ? 10.0 + next_halt(random) : 1e18;
  double resume_at = -1;
  double last_resume = -1;
  while (!feeder.Done()) {
    const double t = static_cast<double>(clock.elapsed()) / 1000.0;
    if (resume_at < 0 && t >= halt_at) {
      halted.push_back({feeder.Position(), -1});
      if (freeze)
        db_server.Freeze();
      else
        db_server.Halt();
      resume_at = t + halted_for(random);
    } else if (resume_at >= 0 && t >= resume_at) {
      if (freeze)
        db_server.Thaw();
      else if (!db_server.Resume())
        std::fprintf(stderr, "server resume failed: %s\n", qPrintable(db_server.error()));
      halted.back().to = feeder.Position();
      last_resume = t;
      resume_at = -1;
      halt_at = t + 10.0 + next_halt(random);
    }
    if (plug_at < 0 && t >= fault_at) {
      const long long fed = feeder.Disconnect();
      if (!server.UnplugCaptureSource()) std::fprintf(stderr, "unplug failed\n");
      unplugged.push_back({fed, -1});
      plug_at = t + unplugged_for(random);
      ++unplugs;
    } else if (plug_at >= 0 && t >= plug_at) {
      if (!server.PlugCaptureSource()) std::fprintf(stderr, "plug failed\n");
      unplugged.back().to = feeder.Connect();
      plug_at = -1;
      fault_at = t + 8.0 + next_fault(random);
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(20);
  }
  if (plug_at >= 0) {
    server.PlugCaptureSource();
    unplugged.back().to = feeder.Position();
  }
  if (resume_at >= 0) {
    const double t = static_cast<double>(clock.elapsed()) / 1000.0;
    if (freeze)
      db_server.Thaw();
    else if (!db_server.Resume())
      std::fprintf(stderr, "server resume failed: %s\n", qPrintable(db_server.error()));
    halted.back().to = feeder.Position();
    last_resume = t;
  }
  QThread::msleep(4000);  // the last take's quiet stretch
  // Rows kept while the server was away are written at the recorder's next reconnect attempt;
  // its pauses grow to 30 s.
  if (last_resume >= 0) {
    const double since = static_cast<double>(clock.elapsed()) / 1000.0 - last_resume;
    if (since < 35) QThread::msleep(static_cast<unsigned long>((35 - since) * 1000));
  }
  feeder.Disconnect();
  recorder.terminate();
  recorder.waitForFinished(15000);
  const QStringList err_lines = QString::fromUtf8(recorder.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
  int loss_lines = 0, back_lines = 0, db_lost_lines = 0, db_back_lines = 0;
  for (const QString& l : err_lines) {
    if (l.contains(QStringLiteral("들어오지 않습니다"))) ++loss_lines;
    if (l.contains(QStringLiteral("데이터베이스에 연결할 수 없습니다"))) {
      ++db_lost_lines;
    } else if (l.contains(QStringLiteral("데이터베이스에 다시 연결되"))) {
      ++db_back_lines;
    } else if (l.contains(QStringLiteral("다시 연결되었습니다"))) {
      ++back_lines;
    }
  }
  // Rows still waiting in the ended recorder's journal (taking them over counts them).
  int journal_left = 0;
  if (QDir(tdb.folder().File(QStringLiteral("Journal"))).exists()) {
    CallRowJournal leftover(tdb.folder().File(QStringLiteral("Journal")));
    journal_left = leftover.Adopt();
  }

  // Files and rows.
  const QString voice = tdb.folder().File(QStringLiteral("DataVoice"));
  const QStringList files = QDir(voice).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
  RowsByFile rows;
  if (halt_every > 0) {
    db::Database other;
    db_server.OpenAsAnotherDesk(other, database_path);
    rows = ReadRows(other);
  } else {
    TDm dm;
    rows = ReadRows(dm.fdbTel);
  }
  int complete = 0, missing = 0, doubled = 0;
  for (const QString& f : files) {
    const auto it = rows.find(f.toStdString());
    if (it == rows.end()) {
      ++missing;
      continue;
    }
    if (it->second.size() > 1) ++doubled;
    const long long size = WaveDataSize(voice + QLatin1Char('/') + f);
    if (it->second.front().first && it->second.front().second == size) {
      ++complete;
    } else {
      ++missing;
    }
  }
  int rows_without_file = 0;
  for (const auto& [name, list] : rows) {
    if (!files.contains(QString::fromStdString(name))) rows_without_file += static_cast<int>(list.size());
  }

  // Where each file lies in the line.
  const std::vector<double> line_env = Envelope(line);
  std::vector<Span> covered;
  for (const QString& f : files) {
    const QString path = voice + QLatin1Char('/') + f;
    const std::vector<float> sound = ReadMono(path);
    if (sound.empty()) continue;
    const qint64 end_ms = QFileInfo(path).lastModified().toMSecsSinceEpoch() - feeder.StartedAtMs();
    const long long guess_frame = end_ms / 10 - static_cast<long long>(sound.size()) / kFrame;
    const long long at = Align(line_env, Envelope(sound), guess_frame, static_cast<int>(reach_seconds * 100));
    covered.push_back({at * kFrame, at * kFrame + static_cast<long long>(sound.size())});
    if (detail)
      std::printf("file %s at %.2f s of the line, %+.2f s from where its time puts it\n", qPrintable(f),
                  static_cast<double>(at) / 100, static_cast<double>(at - guess_frame) / 100);
  }
  covered = Merged(covered);
  const std::vector<Span> away = Merged(unplugged);
  // The unplugged stretches and the second either side of each: a source that goes takes the last
  // of what it was given along, and one plugged in again is heard once the sound server has moved
  // the recording to it.
  std::vector<Span> near_away;
  for (const Span& u : away) near_away.push_back({u.from - kRate, u.to + kRate});
  near_away = Merged(near_away);
  long long lost = 0, lost_unplugged = 0, lost_far = 0, call_samples = 0;
  for (const Span& c : call_spans) {
    call_samples += c.to - c.from;
    const long long not_in_files = Uncovered(c, covered);
    std::vector<Span> cover_or_away = covered;
    cover_or_away.insert(cover_or_away.end(), away.begin(), away.end());
    const long long not_explained = Uncovered(c, Merged(cover_or_away));
    std::vector<Span> cover_or_near = covered;
    cover_or_near.insert(cover_or_near.end(), near_away.begin(), near_away.end());
    lost_far += Uncovered(c, Merged(cover_or_near));
    lost += not_explained;
    lost_unplugged += not_in_files - not_explained;
    if (detail && not_explained > kRate / 20) {
      // The stretches of this call in no file and not unplugged, each with the nearest fault.
      const std::vector<Span> cover = Merged(cover_or_away);
      long long at = c.from;
      std::vector<Span> gaps;
      for (const Span& k : cover) {
        if (k.to <= at) continue;
        if (k.from >= c.to) break;
        if (k.from > at) gaps.push_back({at, k.from});
        at = std::max(at, k.to);
      }
      if (at < c.to) gaps.push_back({at, c.to});
      for (const Span& g : gaps) {
        const auto seconds = [](long long samples) { return static_cast<double>(samples) / kRate; };
        double since_plug = -1, since_resume = -1, to_unplug = -1;
        for (const Span& u : away) {
          if (u.to <= g.from) since_plug = seconds(g.from - u.to);
          if (u.from >= g.to && to_unplug < 0) to_unplug = seconds(u.from - g.to);
        }
        for (const Span& h : halted)
          if (h.to >= 0 && h.to <= g.from) since_resume = seconds(g.from - h.to);
        bool in_halt = false;
        for (const Span& h : halted) in_halt |= h.from <= g.from && (h.to < 0 || g.from < h.to);
        std::printf("lost %7.2f s .. %7.2f s (%.2f s) of call at %.2f s; %.2f s after a plug-in, %.2f s before an "
                    "unplug, %.2f s after a server start%s\n",
                    seconds(g.from), seconds(g.to), seconds(g.to - g.from), seconds(c.from), since_plug, to_unplug,
                    since_resume, in_halt ? ", server down" : "");
      }
    }
  }
  if (detail) {
    for (const Span& u : away)
      std::printf("unplugged %7.2f s .. %7.2f s\n", static_cast<double>(u.from) / kRate, static_cast<double>(u.to) / kRate);
    for (const Span& h : halted)
      std::printf("server down %7.2f s .. %7.2f s\n", static_cast<double>(h.from) / kRate, static_cast<double>(h.to) / kRate);
    for (const QString& l : err_lines) std::printf("recorder: %s\n", qPrintable(l));
    std::printf("line sample 0 was due at %s\n",
                qPrintable(QDateTime::fromMSecsSinceEpoch(feeder.StartedAtMs()).toString(QStringLiteral("hh:mm:ss.zzz"))));
  }

  std::printf("calls in the recording                 %d (%.0f s of speech, line %.0f s)\n", calls,
              static_cast<double>(call_samples) / kRate, static_cast<double>(line.size()) / kRate);
  std::printf("capture source unplugged               %d times, %.1f s in all\n", unplugs,
              [&] { double s = 0; for (const Span& u : away) s += static_cast<double>(u.to - u.from) / kRate; return s; }());
  std::printf("recorder lines: lost / back            %d / %d\n", loss_lines, back_lines);
  std::printf("database server stopped                %d times, %.1f s in all\n", static_cast<int>(halted.size()),
              [&] { double s = 0; for (const Span& h : halted) s += static_cast<double>(h.to - h.from) / kRate; return s; }());
  std::printf("recorder lines: database lost / back   %d / %d\n", db_lost_lines, db_back_lines);
  std::printf("rows still waiting in the journal       %d\n", journal_left);
  std::printf("take files made                        %lld\n", static_cast<long long>(files.size()));
  std::printf("rows complete                          %d\n", complete);
  std::printf("rows missing                           %d\n", missing);
  std::printf("rows doubled                           %d\n", doubled);
  std::printf("rows without a file                    %d\n", rows_without_file);
  std::printf("seconds of call sound in no file       %.2f\n", static_cast<double>(lost) / kRate);
  std::printf("  of it more than 1 s from an unplug    %.2f\n", static_cast<double>(lost_far) / kRate);
  std::printf("  (and while unplugged, not counted)   %.2f\n", static_cast<double>(lost_unplugged) / kRate);
  std::printf("recorder exit status                   %d\n", recorder.exitCode());
  return 0;
}
