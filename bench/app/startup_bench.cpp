// bench_app_startup APP_FOLDER [RUNS] [LISTEN_SECONDS SILENCE_WAV]
// Time from starting the program until its window is shown with the recent list loaded, against a
// minimal Qt window program, alternating runs in the same session, with the resident memory of
// both when shown; then, when given, the program's resident memory while it listens to a WAV file
// for LISTEN_SECONDS (sampled every minute; the growth per hour from the tenth second on). Each
// start also reports the processor time its threads used until the window was shown.
// VESPERMALLOW_BENCH_BASELINE=PROGRAM times another build of the program in the same runs (an
// earlier one, to compare before and after a change side by side). With DISPLAY set (a desktop
// session, or Xvfb) both programs run on that display, as on a desk; without, on Qt's offscreen
// platform.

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

long ResidentKb(qint64 pid);
double ReportedCpuMs(const QString& line);

// Milliseconds until the program prints its "shown" line; -1 on failure. `rss_kb`: its resident
// memory right then; `cpu_ms`: the processor time it says its threads had used by then (on a busy
// machine the wall time mostly measures the wait for a core).
double TimeToShown(const QString& program, const QProcessEnvironment& env, QString* line, long* rss_kb = nullptr,
                   double* cpu_ms = nullptr) {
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
      if (cpu_ms) *cpu_ms = ReportedCpuMs(*line);
      if (rss_kb) {
        QThread::msleep(300);  // the first paint and what follows it
        *rss_kb = ResidentKb(p.processId());
      }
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

// The processor time the program reports on its "shown" line ("cpu_ms=N": all its threads until
// then, those already ended included), or -1.
double ReportedCpuMs(const QString& line) {
  const qsizetype at = line.indexOf(QStringLiteral("cpu_ms="));
  return at < 0 ? -1 : line.mid(at + 7).section(QLatin1Char(' '), 0, 0).toDouble();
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
  // Both programs on the same platform: the X server or Wayland compositor of the session when
  // there is one (as on a desk), Qt's offscreen platform when not (no display at all: the minimal
  // window then does almost nothing but load Qt).
  if (env.contains("QT_QPA_PLATFORM"))
    std::printf("platform: %s\n", qPrintable(env.value("QT_QPA_PLATFORM")));
  else
    std::printf("platform: the session's display %s\n",
                qPrintable(env.value("WAYLAND_DISPLAY", env.value("DISPLAY"))));
  const QString baseline = qEnvironmentVariable("VESPERMALLOW_BENCH_BASELINE");
  std::vector<double> program_ms, minimal_ms, baseline_ms, program_rss, minimal_rss, baseline_rss;
  std::vector<double> program_cpu, minimal_cpu, baseline_cpu;
  QString line;
  long rss = 0;
  double cpu = 0;
  for (int i = 0; i < runs; ++i) {
    program_ms.push_back(TimeToShown(QStringLiteral(VM_PROGRAM), env, &line, &rss, &cpu));
    program_rss.push_back(static_cast<double>(rss));
    program_cpu.push_back(cpu);
    std::printf("program run %d: %.1f ms (%s), %.1f ms of processor, %ld KiB\n", i + 1, program_ms.back(),
                qPrintable(line), cpu, rss);
    minimal_ms.push_back(TimeToShown(QStringLiteral(VM_MINIMAL), env, &line, &rss, &cpu));
    minimal_rss.push_back(static_cast<double>(rss));
    minimal_cpu.push_back(cpu);
    std::printf("minimal run %d: %.1f ms, %.1f ms of processor, %ld KiB\n", i + 1, minimal_ms.back(), cpu, rss);
    if (!baseline.isEmpty()) {
      baseline_ms.push_back(TimeToShown(baseline, env, &line, &rss, &cpu));
      baseline_rss.push_back(static_cast<double>(rss));
      baseline_cpu.push_back(cpu);
      std::printf("baseline run %d: %.1f ms (%s), %.1f ms of processor, %ld KiB\n", i + 1, baseline_ms.back(),
                  qPrintable(line), cpu, rss);
    }
  }
  const auto failed = [](const std::vector<double>& runs_ms) {
    return std::any_of(runs_ms.begin(), runs_ms.end(), [](double ms) { return ms < 0; });
  };
  if (failed(program_ms) || failed(minimal_ms) || failed(baseline_ms)) {
    std::fprintf(stderr, "a program did not show its window within a minute\n");
    return 1;
  }
  const double p = Median(program_ms), m = Median(minimal_ms);
  std::printf("median: program %.1f ms, minimal Qt window %.1f ms, ratio %.2f\n", p, m, m > 0 ? p / m : 0);
  std::printf("median processor time until shown: program %.1f ms, minimal Qt window %.1f ms, ratio %.2f\n",
              Median(program_cpu), Median(minimal_cpu), Median(program_cpu) / std::max(0.1, Median(minimal_cpu)));
  std::printf("median resident memory when shown: program %.0f KiB, minimal Qt window %.0f KiB, ratio %.2f\n",
              Median(program_rss), Median(minimal_rss), Median(program_rss) / std::max(1.0, Median(minimal_rss)));
  if (!baseline.isEmpty()) {
    const double b = Median(baseline_ms);
    std::printf("median: baseline %.1f ms, ratio to the minimal window %.2f; %.1f ms of processor; %.0f KiB when shown\n",
                b, m > 0 ? b / m : 0, Median(baseline_cpu), Median(baseline_rss));
  }

  if (argc > 4) {
    const int seconds = std::atoi(argv[3]);
    QProcessEnvironment listen = env;
    listen.insert("VESPERMALLOW_INPUT_FILE", QString::fromLocal8Bit(argv[4]));
    QProcess program;
    program.setProcessEnvironment(listen);
    program.start(QStringLiteral(VM_PROGRAM), {});
    program.waitForReadyRead(60000);
    QElapsedTimer listening;
    listening.start();
    const long at_start = ResidentKb(program.processId());
    QThread::sleep(10);
    const long settled = ResidentKb(program.processId());
    std::printf("resident memory: %ld KiB when shown, %ld KiB at 10 s\n", at_start, settled);
    long after = settled;
    for (int at = 60; at <= seconds; at += 60) {
      const qint64 wait_ms = at * 1000LL - listening.elapsed();
      if (wait_ms > 0) QThread::msleep(static_cast<unsigned long>(wait_ms));
      after = ResidentKb(program.processId());
      std::printf("  %4d s: %ld KiB\n", at, after);
      std::fflush(stdout);
    }
    const double hours = (static_cast<double>(listening.elapsed()) / 1000.0 - 10) / 3600.0;
    std::printf("resident memory: %ld KiB after %d s of listening; growth from 10 s on %+ld KiB, %+.0f KiB per hour\n",
                after, seconds, after - settled, hours > 0 ? static_cast<double>(after - settled) / hours : 0.0);
    program.kill();
    program.waitForFinished(10000);
  }
  return 0;
}
