/*
 * Runs a private PulseAudio server for audio tests, and makes and reads the WAV files fed to it.
 * Start() writes a startup script into a temporary folder, launches pulseaudio with it, polls
 * pactl until it answers, warms the capture source, and only then points this process's
 * PULSE_SERVER at the server's socket. Every helper process (pactl, paplay, parec, parecord) gets
 * the same socket, runtime folder and home through Environment(). Stop() thaws the server, then
 * ends the tap, the feed and the server in that order, and puts PULSE_SERVER back. The test_sounds
 * functions write and read 11025 Hz mono 16-bit WAVs through libsndfile.
 */
#include "support/audio/test_sound_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <sndfile.h>

#include <cmath>
#include <csignal>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {
// The one sample rate used throughout: the fake.pa sinks, the tap's recording format, and every
// WAV written here.
constexpr int kRate = 11025;
}

TestSoundServer::TestSoundServer() = default;

TestSoundServer::~TestSoundServer() { Stop(); }

// Each child gets the server's socket and a runtime folder and home inside the temporary folder,
// so it neither finds nor starts another PulseAudio and leaves nothing in the user's own home.
QProcessEnvironment TestSoundServer::Environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket_);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir_.filePath(QStringLiteral("run")));
  env.insert(QStringLiteral("HOME"), dir_.filePath(QStringLiteral("home")));
  return env;
}

// True only when the program started within 5 s, finished within `timeout_ms`, and exited normally
// with code 0. A program that runs too long is killed and counts as failed, and its output is then
// not read into `out`.
bool TestSoundServer::Run(const QString& program, const QStringList& args, int timeout_ms, QByteArray* out) const {
  QProcess p;
  p.setProcessEnvironment(Environment());
  p.start(program, args);
  if (!p.waitForStarted(5000)) return false;
  if (!p.waitForFinished(timeout_ms)) {
    p.kill();
    p.waitForFinished(1000);
    return false;
  }
  if (out) *out = p.readAllStandardOutput();
  return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

bool TestSoundServer::Start(QString* why) {
  // Each failure records its reason and calls Stop(), which kills whatever this call has started
  // so far.
  auto fail = [&](const QString& reason) {
    if (why) *why = reason;
    Stop();
    return false;
  };
  if (QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty()) {
    return fail(QStringLiteral("pulseaudio is not installed"));
  }
  if (!dir_.isValid()) return fail(QStringLiteral("no temporary folder"));
  // The socket path must stay short (sun_path holds 108 bytes).
  socket_ = dir_.filePath(QStringLiteral("native"));
  QDir(dir_.path()).mkpath(QStringLiteral("run"));
  QDir(dir_.path()).mkpath(QStringLiteral("home"));
  // XDG runtime folders are expected to be accessible to their owner alone (mode 0700).
  QFile(dir_.filePath(QStringLiteral("run"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  QFile script(dir_.filePath(QStringLiteral("fake.pa")));
  if (!script.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write fake.pa"));
  // Both null sinks are kept rendering in 20 ms steps by loopbacks into a third one; otherwise a new
  // recorder may wait up to two seconds for its first block.
  script.write(QStringLiteral(
                   ".fail\n"
                   "load-module module-native-protocol-unix auth-anonymous=1 socket=%1\n"
                   "load-module module-cli-protocol-unix socket=%2\n"
                   "load-module module-null-sink sink_name=fakemic rate=11025 channels=1 sink_properties=device.description=FakeMic\n"
                   "load-module module-null-sink sink_name=speaker rate=11025 channels=1 sink_properties=device.description=FakeSpeaker\n"
                   "load-module module-null-sink sink_name=drain rate=11025 channels=1\n"
                   "load-module module-loopback source=fakemic.monitor sink=drain latency_msec=20 source_dont_move=true sink_dont_move=true\n"
                   "load-module module-loopback source=speaker.monitor sink=drain latency_msec=20 source_dont_move=true sink_dont_move=true\n"
                   "set-default-source fakemic.monitor\n"
                   "set-default-sink speaker\n")
                   .arg(socket_, dir_.filePath(QStringLiteral("cli")))
                   .toUtf8());
  // The ".fail" line makes any later failing script line abort the start-up. Both socket paths lie
  // in the temporary folder, so the CLI socket is the one ServerCommand() connects to.
  script.close();

  // "-n" skips the system's default script so that only fake.pa loads; "--exit-idle-time=-1" keeps
  // the server running while no client is connected. Its errors go to the test's stderr, and its
  // log goes to pulse.log.
  server_ = std::make_unique<QProcess>();
  server_->setProcessEnvironment(Environment());
  server_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  server_->setStandardOutputFile(QProcess::nullDevice());
  server_->start(QStringLiteral("pulseaudio"),
                 {QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(), QStringLiteral("--daemonize=no"),
                  QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                  QStringLiteral("--log-target=file:") + dir_.filePath(QStringLiteral("pulse.log"))});
  if (!server_->waitForStarted(5000)) return fail(QStringLiteral("pulseaudio did not start"));
  // "pactl info" is tried about every 100 ms for up to 10 s; if the server process has already
  // exited, waiting is pointless and the last 2000 bytes of its log become the reason.
  QDeadlineTimer deadline(10000);
  while (!Run(QStringLiteral("pactl"), {QStringLiteral("info")}, 2000)) {
    if (deadline.hasExpired() || server_->state() != QProcess::Running) {
      QFile log(dir_.filePath(QStringLiteral("pulse.log")));
      log.open(QIODevice::ReadOnly);
      return fail(QStringLiteral("pulseaudio does not answer: ") + QString::fromLocal8Bit(log.readAll().right(2000)));
    }
    QThread::msleep(100);
  }
  // Warm-up: wait until the capture source delivers promptly.
  QProcess warm;
  warm.setProcessEnvironment(Environment());
  warm.start(QStringLiteral("parec"), {QStringLiteral("-d"), QStringLiteral("fakemic.monitor"), QStringLiteral("--raw"),
                                       QStringLiteral("--latency-msec=20")});
  // Reading stops at 4410 bytes, after 5 s, or as soon as no data arrives within 500 ms. A slow
  // warm-up does not fail Start(); it only ends the wait.
  QDeadlineTimer warm_deadline(5000);
  qint64 got = 0;
  while (got < 4410 && !warm_deadline.hasExpired() && warm.waitForReadyRead(500)) got += warm.readAllStandardOutput().size();
  warm.kill();
  warm.waitForFinished(2000);

  // The previous value is saved so that Stop() can put it back. Setting it here means sound
  // libraries loaded in this test process reach the test server.
  had_pulse_server_ = qEnvironmentVariableIsSet("PULSE_SERVER");
  old_pulse_server_ = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", (QStringLiteral("unix:") + socket_).toUtf8());
  return true;
}

bool TestSoundServer::Running() const { return server_ && server_->state() == QProcess::Running; }

// Freeze() and Thaw() signal the server only while it runs; each is false when it is not running
// or the signal could not be sent.
bool TestSoundServer::Freeze() { return Running() && ::kill(static_cast<pid_t>(server_->processId()), SIGSTOP) == 0; }

bool TestSoundServer::Thaw() { return Running() && ::kill(static_cast<pid_t>(server_->processId()), SIGCONT) == 0; }

void TestSoundServer::Stop() {
  // Thaw() comes first, because a stopped server would not act on SIGTERM. The tap is stopped
  // before the server goes, so parecord can still finish its file.
  Thaw();
  StopTap();
  if (feed_) {
    feed_->kill();
    feed_->waitForFinished(2000);
    feed_.reset();
  }
  if (server_) {
    server_->terminate();
    if (!server_->waitForFinished(5000)) {
      server_->kill();
      server_->waitForFinished(2000);
    }
    server_.reset();
    // This runs only when a server process was created, so calling Stop() a second time leaves the
    // environment alone.
    if (had_pulse_server_) {
      qputenv("PULSE_SERVER", old_pulse_server_);
    } else {
      qunsetenv("PULSE_SERVER");
    }
  }
}

namespace {
// These are the same arguments fake.pa uses. UnplugCaptureSource() recognises the modules by these
// prefixes, and PlugCaptureSource() recreates them from these strings.
const char kCaptureSink[] = "sink_name=fakemic rate=11025 channels=1 sink_properties=device.description=FakeMic";
const char kCaptureLoop[] =
    "source=fakemic.monitor sink=drain latency_msec=20 source_dont_move=true sink_dont_move=true";
}  // namespace

// Sends one command to the CLI socket. Shutting down the write side tells the server the input has
// ended; the reply is then read until the server closes the connection.
bool TestSoundServer::ServerCommand(const QString& command) const {
  const QByteArray path = QFile::encodeName(dir_.filePath(QStringLiteral("cli")));
  sockaddr_un address{};
  // `address` is zeroed, so a path shorter than sun_path keeps its terminating NUL.
  if (path.size() >= static_cast<int>(sizeof address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool ok = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  const QByteArray line = command.toUtf8() + '\n';
  ok = ok && ::write(fd, line.constData(), static_cast<std::size_t>(line.size())) == line.size();
  ::shutdown(fd, SHUT_WR);
  char reply[512];
  QByteArray answer;
  for (ssize_t n; ok && (n = ::read(fd, reply, sizeof reply)) > 0;) answer.append(reply, n);
  ::close(fd);
  // The server answers only on failure.
  return ok && answer.trimmed().isEmpty();
}

// Parses the tab-separated "short" listings, in which the first column is the index and the second
// is the name (or, for source-outputs, the source's index). Client streams are killed before the
// modules are unloaded, because otherwise PulseAudio would move those streams to another source.
// For example, with loopback module 25 and null sink 22, `unload` becomes [25, 22].
bool TestSoundServer::UnplugCaptureSource() {
  QByteArray sources, outputs, modules;
  if (!Run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")}, 5000, &sources) ||
      !Run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("source-outputs")}, 5000, &outputs) ||
      !Run(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, 5000, &modules)) {
    return false;
  }
  QString source_index;
  for (const QByteArray& line : sources.split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() > 1 && f[1] == "fakemic.monitor") source_index = QString::fromLatin1(f[0]);
  }
  if (source_index.isEmpty()) return false;
  // The clients' streams on the source (the loopback's own stream goes with its module).
  QStringList streams;
  for (const QByteArray& line : outputs.split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    // The fourth column is the stream's driver; entries beginning with "module-" belong to server
    // modules such as the loopback.
    if (f.size() > 3 && QString::fromLatin1(f[1]) == source_index && !f[3].startsWith("module-")) {
      streams << QString::fromLatin1(f[0]);
    }
  }
  QStringList unload;  // the loopback first, then the sink it takes from
  for (const QByteArray& line : modules.split('\n')) {
    const QList<QByteArray> f = line.split('\t');
    if (f.size() > 2 && f[1] == "module-loopback" && f[2].startsWith("source=fakemic.monitor")) unload.prepend(QString::fromLatin1(f[0]));
    if (f.size() > 2 && f[1] == "module-null-sink" && f[2].startsWith("sink_name=fakemic ")) unload.append(QString::fromLatin1(f[0]));
  }
  // pactl cannot end a client's stream; the server's command line can.
  for (const QString& stream : streams) {
    if (!ServerCommand(QStringLiteral("kill-source-output ") + stream)) return false;
  }
  for (const QString& module : unload) {
    if (!Run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), module}, 5000)) return false;
  }
  return true;
}

// The argument strings are split on spaces, which works because none of their values contains a
// space. The sink is loaded before the loopback, because the loopback takes from the sink's
// monitor.
bool TestSoundServer::PlugCaptureSource() {
  const QStringList sink = QStringList{QStringLiteral("load-module"), QStringLiteral("module-null-sink")} +
                           QString::fromLatin1(kCaptureSink).split(QLatin1Char(' '));
  const QStringList loop = QStringList{QStringLiteral("load-module"), QStringLiteral("module-loopback")} +
                           QString::fromLatin1(kCaptureLoop).split(QLatin1Char(' '));
  return Run(QStringLiteral("pactl"), sink, 5000) && Run(QStringLiteral("pactl"), loop, 5000) &&
         Run(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), QStringLiteral("fakemic.monitor")}, 5000);
}

// paplay plays in real time, so this call blocks for roughly the file's length; a longer file
// needs a larger `timeout_ms`.
bool TestSoundServer::Feed(const QString& wav, int timeout_ms) {
  return Run(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("fakemic"), wav}, timeout_ms);
}

// Replaces any previous feed process; WaitFeed() and Stop() act on this one.
void TestSoundServer::FeedAsync(const QString& wav) {
  feed_ = std::make_unique<QProcess>();
  feed_->setProcessEnvironment(Environment());
  feed_->start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("fakemic"), wav});
  feed_->waitForStarted(5000);
}

void TestSoundServer::WaitFeed(int timeout_ms) {
  if (feed_) feed_->waitForFinished(timeout_ms);
}

// Records the speaker sink's monitor in the same format the test files use, so FirstLoudMs() can
// read the recording directly.
bool TestSoundServer::StartTap(const QString& wav) {
  tap_ = std::make_unique<QProcess>();
  tap_->setProcessEnvironment(Environment());
  tap_->start(QStringLiteral("parecord"),
              {QStringLiteral("-d"), QStringLiteral("speaker.monitor"), QStringLiteral("--latency-msec=20"),
               QStringLiteral("--rate=11025"), QStringLiteral("--channels=1"), QStringLiteral("--format=s16le"),
               QStringLiteral("--file-format=wav"), wav});
  return tap_->waitForStarted(5000);
}

void TestSoundServer::StopTap() {
  if (!tap_) return;
  // SIGINT lets parecord complete the file's header. Only while it runs: an ended process's id is
  // 0, and kill(0, ...) would reach the whole process group, the test runner included.
  if (tap_->state() == QProcess::Running) ::kill(static_cast<pid_t>(tap_->processId()), SIGINT);
  if (!tap_->waitForFinished(5000)) {
    tap_->kill();
    tap_->waitForFinished(2000);
  }
  tap_.reset();
}

namespace test_sounds {

namespace {
// libsndfile converts the float samples (range -1..1) to 16-bit PCM; the call fails if fewer
// samples are written than given.
bool WriteWav(const QString& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
  if (!f) return false;
  const sf_count_t n = static_cast<sf_count_t>(samples.size());
  const bool ok = sf_write_float(f, samples.data(), n) == n;
  sf_close(f);
  return ok;
}

// Keeps only the first channel: frames are interleaved, so frame i's first sample is at i *
// channels. `samples` ends with one value per frame.
bool ReadWav(const QString& path, std::vector<float>& samples, int& rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
  if (!f) return false;
  std::vector<float> all(static_cast<std::size_t>(info.frames * info.channels));
  sf_readf_float(f, all.data(), info.frames);
  sf_close(f);
  samples.resize(static_cast<std::size_t>(info.frames));
  for (sf_count_t i = 0; i < info.frames; ++i) samples[static_cast<std::size_t>(i)] = all[static_cast<std::size_t>(i * info.channels)];
  rate = info.samplerate;
  return true;
}
}  // namespace

bool Tone(const QString& path, double seconds, double hz, double amplitude) {
  // The sample count is truncated; for example, 0.5 s gives 5512 samples. An `hz` of 0 or below
  // writes silence.
  std::vector<float> s(static_cast<std::size_t>(seconds * kRate));
  for (std::size_t i = 0; i < s.size(); ++i) {
    s[i] = hz > 0 ? static_cast<float>(amplitude * std::sin(2 * M_PI * hz * static_cast<double>(i) / kRate)) : 0.0f;
  }
  return WriteWav(path, s);
}

bool SilenceSpeechSilence(const QString& path, double lead_seconds, const QString& text, double tail_seconds,
                          long long* speech_start_ms, long long* speech_ms) {
  QTemporaryDir tmp;
  const QString spoken = tmp.filePath(QStringLiteral("spoken.wav"));
  const QString converted = tmp.filePath(QStringLiteral("spoken11k.wav"));
  if (QProcess::execute(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), spoken, text}) != 0) return false;
  // To the line's rate, and trimmed of espeak's own leading and trailing quiet so the caller knows
  // where the first word begins.
  if (QProcess::execute(QStringLiteral("sox"),
                        {spoken, QStringLiteral("-r"), QString::number(kRate), QStringLiteral("-c"), QStringLiteral("1"),
                         QStringLiteral("-b"), QStringLiteral("16"), converted, QStringLiteral("silence"),
                         QStringLiteral("1"), QStringLiteral("0.01"), QStringLiteral("1%"), QStringLiteral("reverse"),
                         QStringLiteral("silence"), QStringLiteral("1"), QStringLiteral("0.01"), QStringLiteral("1%"),
                         QStringLiteral("reverse")}) != 0) {
    return false;
  }
  std::vector<float> speech;
  int rate = 0;
  if (!ReadWav(converted, speech, rate) || rate != kRate || speech.empty()) return false;
  std::vector<float> all(static_cast<std::size_t>(lead_seconds * kRate), 0.0f);
  // Positions are derived from sample counts with integer division. For example, a lead of 1.5 s
  // is 16537 samples, and 16537 * 1000 / 11025 gives 1499 ms.
  if (speech_start_ms) *speech_start_ms = static_cast<long long>(all.size()) * 1000 / kRate;
  if (speech_ms) *speech_ms = static_cast<long long>(speech.size()) * 1000 / kRate;
  all.insert(all.end(), speech.begin(), speech.end());
  all.insert(all.end(), static_cast<std::size_t>(tail_seconds * kRate), 0.0f);
  return WriteWav(path, all);
}

// Compares magnitudes, so a negative sample counts as loud too, and the time uses the file's own
// rate. For example, sample 11025 at 11025 Hz gives 1000 ms. The result is -1 for an unreadable
// file or when no sample exceeds the threshold.
long long FirstLoudMs(const QString& path, double threshold) {
  std::vector<float> s;
  int rate = 0;
  if (!ReadWav(path, s, rate) || rate <= 0) return -1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::fabs(s[i]) > threshold) return static_cast<long long>(i) * 1000 / rate;
  }
  return -1;
}

}  // namespace test_sounds
