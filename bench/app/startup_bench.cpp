// bench_app_startup APP_FOLDER [RUNS] [LISTEN_SECONDS SILENCE_WAV]
// Time from starting the program until its window is shown with the recent list loaded, against a
// minimal Qt window program, alternating runs in the same session; then, when given, the
// program's resident memory after listening to a WAV file for LISTEN_SECONDS.

#include "app/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QProcessEnvironment Environment(const QString& app_folder, const QString& runtime) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!env.contains("DISPLAY") && !env.contains("WAYLAND_DISPLAY")) env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VESPERMALLOW_HOME", app_folder);
  env.insert("XDG_RUNTIME_DIR", runtime);
  env.insert("VESPERMALLOW_REPORT_STARTUP", "1");
  return env;
}

// Milliseconds until the program prints its "shown" line; -1 on failure.
double TimeToShown(const QString& program, const QProcessEnvironment& env, QString* line) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::SeparateChannels);
  QElapsedTimer timer;
  timer.start();
  p.start(program, {});
  double ms = -1;
  while (timer.elapsed() < 60000) {
    if (!p.waitForReadyRead(100) && p.state() != QProcess::Running) break;
    if (p.canReadLine()) {
      ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
      *line = QString::fromLocal8Bit(p.readLine()).trimmed();
      break;
    }
  }
  p.kill();
  p.waitForFinished(10000);
  return ms;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

long ResidentKb(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& l : status.readAll().split('\n'))
    if (l.startsWith("VmRSS:")) return l.mid(6).trimmed().split(' ').value(0).toLong();
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: bench_app_startup APP_FOLDER [RUNS] [LISTEN_SECONDS SILENCE_WAV]\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  QTemporaryDir runtime;
  const QProcessEnvironment env = Environment(folder, runtime.path());
  std::vector<double> program_ms, minimal_ms;
  QString line;
  for (int i = 0; i < runs; ++i) {
    program_ms.push_back(TimeToShown(QStringLiteral(VM_PROGRAM), env, &line));
    std::printf("program run %d: %.1f ms (%s)\n", i + 1, program_ms.back(), qPrintable(line));
    minimal_ms.push_back(TimeToShown(QStringLiteral(VM_MINIMAL), env, &line));
    std::printf("minimal run %d: %.1f ms\n", i + 1, minimal_ms.back());
  }
  const double p = Median(program_ms), m = Median(minimal_ms);
  std::printf("median: program %.1f ms, minimal Qt window %.1f ms, ratio %.2f\n", p, m, m > 0 ? p / m : 0);

  if (argc > 4) {
    const int seconds = std::atoi(argv[3]);
    QProcessEnvironment listen = env;
    listen.insert("VESPERMALLOW_INPUT_FILE", QString::fromLocal8Bit(argv[4]));
    QProcess program;
    program.setProcessEnvironment(listen);
    program.start(QStringLiteral(VM_PROGRAM), {});
    program.waitForReadyRead(60000);
    const long at_start = ResidentKb(program.processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    const long after = ResidentKb(program.processId());
    std::printf("resident memory: %ld KiB when shown, %ld KiB after %d s of listening\n", at_start, after, seconds);
    program.kill();
    program.waitForFinished(10000);
  }
  return 0;
}
