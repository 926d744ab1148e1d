// CPU share of vespermallow-recorder listening to a line, against sox doing voice-activated
// recording (its "silence" effect) on the same sound, both running side by side in the same run.
// Both get the sound in real time: the recorder from its live-line file input, sox on its standard
// input fed by this harness at the line's pace. Start-up is reported apart: the steady state is the
// CPU time each process used between the end of the warm-up and shortly before the line's end
// (read from /proc), per hour of line; the whole run is each child's own total (from wait4).
// The recorder's figure includes its file input's thread, which plays the line in place of a sound
// card; sox's line is played by this harness's feeding thread, measured the same way, so the
// ratios are also given like for like: both with the thread that plays their line, and both without.
//
//   recorder_cpu_share_bench [seconds [warm-up seconds [line-signals-off]]]   (default 60 and 10; the line reader on)

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
}

// User + system CPU seconds of a running process so far (all its threads); -1 when gone.
double ProcCpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  long long utime = 0, stime = 0;
  for (int i = 3; fields >> field; ++i) {  // field 3 is the state, 14 utime, 15 stime
    if (i == 14) utime = std::atoll(field.c_str());
    if (i == 15) {
      stime = std::atoll(field.c_str());
      break;
    }
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

long ResidentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return -1;
}

// Voluntary + involuntary context switches of all its threads: how often the process wakes.
long long ContextSwitches(pid_t pid) {
  long long total = 0;
  const std::string task = "/proc/" + std::to_string(pid) + "/task/";
  DIR* dir = opendir(task.c_str());
  if (!dir) return 0;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream status(task + entry->d_name + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0 || line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
        total += std::atoll(line.c_str() + line.find(':') + 1);
  }
  closedir(dir);
  return total;
}

// Each thread's name, run time (nanoseconds, from the scheduler) and voluntary / involuntary
// context switches, by thread id: where the process's CPU and wake-ups go.
struct ThreadSample {
  std::string name;
  long long run_ns = 0, voluntary = 0, involuntary = 0;
};
std::map<int, ThreadSample> Threads(pid_t pid) {
  std::map<int, ThreadSample> threads;
  const std::string task = "/proc/" + std::to_string(pid) + "/task/";
  DIR* dir = opendir(task.c_str());
  if (!dir) return threads;
  while (const dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    ThreadSample& t = threads[std::atoi(entry->d_name)];
    const std::string base = task + entry->d_name;
    std::getline(std::ifstream(base + "/comm"), t.name);
    std::ifstream(base + "/schedstat") >> t.run_ns;
    std::ifstream status(base + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) t.voluntary = std::atoll(line.c_str() + 24);
      if (line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) t.involuntary = std::atoll(line.c_str() + 27);
    }
  }
  closedir(dir);
  return threads;
}

// Run time (nanoseconds) of the calling thread: the harness's thread that feeds sox its line.
long long OwnThreadRunNs() {
  long long ns = 0;
  std::ifstream("/proc/thread-self/schedstat") >> ns;
  return ns;
}

long long RunNs(const std::map<int, ThreadSample>& threads) {
  long long ns = 0;
  for (const auto& entry : threads) ns += entry.second.run_ns;
  return ns;
}

void PrintThreads(const std::map<int, ThreadSample>& from, const std::map<int, ThreadSample>& to, double span) {
  std::printf("recorder threads over the steady span (run time from the scheduler):\n");
  std::printf("  %-7s %-16s %10s %10s %9s %9s\n", "tid", "name", "CPU ms", "s per hour", "woken/s", "preempt/s");
  double total_ms = 0, total_woken = 0;
  for (const auto& [tid, t] : to) {
    const auto was = from.find(tid);
    const ThreadSample before = was != from.end() ? was->second : ThreadSample{};
    const double ms = static_cast<double>(t.run_ns - before.run_ns) / 1e6;
    const double woken = static_cast<double>(t.voluntary - before.voluntary) / span;
    const double preempted = static_cast<double>(t.involuntary - before.involuntary) / span;
    total_ms += ms;
    total_woken += woken;
    std::printf("  %-7d %-16s %10.2f %10.3f %9.2f %9.2f%s\n", tid, t.name.c_str(), ms, ms * 3.6 / span, woken, preempted,
                was == from.end() ? " (started in the span)" : "");
  }
  for (const auto& [tid, t] : from)
    if (!to.count(tid)) std::printf("  %-7d %-16s ended in the span; its time is not counted here\n", tid, t.name.c_str());
  std::printf("  %-24s %10.2f %10.3f %9.2f\n", "all threads", total_ms, total_ms * 3.6 / span, total_woken);
}

int Shell(const std::string& command) { return std::system(command.c_str()); }

pid_t Spawn(const std::vector<std::string>& args, int stdin_fd, const std::vector<std::string>& env,
            int close_fd = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (stdin_fd >= 0) dup2(stdin_fd, 0);
    if (close_fd >= 0) close(close_fd);  // our end of the pipe, or sox never sees its end
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

struct Sample {
  double rec = 0, sox = 0;
  long long rec_switches = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const int warm_up = argc > 2 ? std::atoi(argv[2]) : 10;
  const bool line_signals = !(argc > 3 && std::string(argv[3]) == "line-signals-off");
  char dir_template[] = "/tmp/vm-cpu-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string app = dir + "/app/";
  Shell("mkdir -p " + app + "System " + app + "Database " + app + "DataVoice " + dir + "/sox");
  if (!line_signals) {
    std::ofstream(app + "System/vespermallow.ini") << "[SECTION_BASE]\r\nline_signal_reading=0\r\n";
  }
  // The line: 5 s of silence, a few seconds of speech, silence to the end.
  const std::string line = dir + "/line.wav";
  if (Shell("espeak-ng -w " + dir + "/speech.wav 'Hello, I am calling about the delivery of my order.' && "
            "sox -n -r 11025 -c 1 -b 8 -e unsigned-integer " + dir + "/lead.wav trim 0 5 && "
            "sox " + dir + "/speech.wav -r 11025 -c 1 -b 8 -e unsigned-integer " + dir + "/speech11.wav && "
            "sox " + dir + "/lead.wav " + dir + "/speech11.wav " + line + " pad 0 " + std::to_string(seconds) +
            " trim 0 " + std::to_string(seconds) + " 2>/dev/null && "
            "sox " + line + " -t raw " + dir + "/line.raw") != 0) {
    std::fprintf(stderr, "could not make the input with espeak-ng and sox\n");
    return 1;
  }
  std::ifstream raw_file(dir + "/line.raw", std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(raw_file)), std::istreambuf_iterator<char>());

  // vespermallow-recorder, next to this harness in the build tree, and sox, started together.
  std::string self = argv[0];
  const std::string build = self.substr(0, self.rfind("/bench/"));
  const std::string recorder = build + "/src/headless/vespermallow-recorder";
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 1;
  signal(SIGPIPE, SIG_IGN);
  const auto t0 = Clock::now();
  const pid_t rec = Spawn({recorder, "--input-file", line}, -1, {"VESPERMALLOW_HOME=" + app});
  const pid_t sox = Spawn({"sox", "-t", "raw", "-r", "11025", "-e", "unsigned-integer", "-b", "8", "-c", "1", "-",
                           dir + "/sox/take.wav", "silence", "1", "0.1", "1%", "1", "7.0", "1%", ":", "newfile", ":",
                           "restart"},
                          pipe_fds[0], {}, pipe_fds[1]);
  close(pipe_fds[0]);

  // Feeds sox at the line's pace, 2048 bytes per block as the recorder's device delivers, and
  // samples both processes at the end of the warm-up and two seconds before the line ends.
  const double block_s = 2048.0 / 11025.0;
  const double steady_end = seconds - 2.0;
  Sample from, to;
  std::map<int, ThreadSample> threads_from, threads_to, sox_from, sox_to;
  long rss_from = 0, rss_to = 0;
  bool took_from = false, took_to = false;
  double from_at = 0, to_at = 0;
  long long feed_from_ns = 0, feed_to_ns = 0;
  for (std::size_t at = 0, n = 0; at < raw.size(); at += 2048, ++n) {
    std::this_thread::sleep_until(t0 + std::chrono::duration_cast<Clock::duration>(
                                           std::chrono::duration<double>(block_s * static_cast<double>(n + 1))));
    const double now = std::chrono::duration<double>(Clock::now() - t0).count();
    if (!took_from && now >= warm_up) {
      took_from = true;
      from_at = now;
      from = {ProcCpuSeconds(rec), ProcCpuSeconds(sox), ContextSwitches(rec)};
      threads_from = Threads(rec);
      sox_from = Threads(sox);
      feed_from_ns = OwnThreadRunNs();
      rss_from = ResidentKb(rec);
    }
    if (!took_to && now >= steady_end) {
      took_to = true;
      to_at = now;
      to = {ProcCpuSeconds(rec), ProcCpuSeconds(sox), ContextSwitches(rec)};
      threads_to = Threads(rec);
      sox_to = Threads(sox);
      feed_to_ns = OwnThreadRunNs();
      rss_to = ResidentKb(rec);
    }
    const std::size_t len = std::min<std::size_t>(2048, raw.size() - at);
    if (write(pipe_fds[1], raw.data() + at, len) < 0) break;
  }
  close(pipe_fds[1]);
  rusage rec_usage{}, sox_usage{};
  int status = 0;
  wait4(sox, &status, 0, &sox_usage);
  wait4(rec, &status, 0, &rec_usage);
  const double wall = std::chrono::duration<double>(Clock::now() - t0).count();

  const double rec_cpu = CpuSeconds(rec_usage);
  const double sox_cpu = CpuSeconds(sox_usage);
  std::printf("line: %d s of sound at 11025 Hz 8-bit mono, both side by side; line signal reader %s\n", seconds,
              line_signals ? "on" : "off");
  std::printf("whole run (start-up included): recorder %.3f s CPU, sox %.3f s CPU in %.1f s, ratio %.2f\n", rec_cpu,
              sox_cpu, wall, sox_cpu > 0 ? rec_cpu / sox_cpu : 0.0);
  if (took_from && took_to && to_at > from_at) {
    const double span = to_at - from_at;
    const double r = to.rec - from.rec, s = to.sox - from.sox;
    std::printf("steady %.0f s (from %.0f s): recorder %.3f s CPU = %.1f s per hour of line (%.3f %% of a core), "
                "%.1f wake-ups/s; sox %.3f s CPU = %.1f s per hour (%.3f %%); ratio %.2f\n",
                span, from_at, r, r * 3600 / span, 100 * r / span,
                static_cast<double>(to.rec_switches - from.rec_switches) / span, s, s * 3600 / span, 100 * s / span,
                s > 0 ? r / s : 0.0);
    std::printf("recorder resident memory: %ld KiB at %.0f s, %ld KiB at %.0f s\n", rss_from, from_at, rss_to, to_at);
    // The same from the scheduler's run times, in nanoseconds rather than clock ticks (sox uses
    // only a few ticks in a few minutes).
    const double rp = static_cast<double>(RunNs(threads_to) - RunNs(threads_from)) / 1e9;
    const double sp = static_cast<double>(RunNs(sox_to) - RunNs(sox_from)) / 1e9;
    std::printf("steady, scheduler run times: recorder %.1f s per hour of line, sox %.2f s per hour, ratio %.2f\n",
                rp * 3600 / span, sp * 3600 / span, sp > 0 ? rp / sp : 0.0);
    // Like for like: the thread that plays each one's line, in or out on both sides.
    long long line_file_ns = 0;
    for (const auto& [tid, t] : threads_to) {
      if (t.name != "vm-line-file") continue;
      const auto was = threads_from.find(tid);
      line_file_ns += t.run_ns - (was != threads_from.end() ? was->second.run_ns : 0);
    }
    const double lf = static_cast<double>(line_file_ns) / 1e9;
    const double feed = static_cast<double>(feed_to_ns - feed_from_ns) / 1e9;
    std::printf("the threads that play the line: the recorder's file input %.2f s per hour, this harness's feed of "
                "sox %.2f s per hour\n",
                lf * 3600 / span, feed * 3600 / span);
    std::printf("like for like, with the line's player: recorder %.2f s per hour, sox and its feed %.2f s per hour, "
                "ratio %.2f\n",
                rp * 3600 / span, (sp + feed) * 3600 / span, sp + feed > 0 ? rp / (sp + feed) : 0.0);
    std::printf("like for like, without it: recorder %.2f s per hour, sox %.2f s per hour, ratio %.2f\n",
                (rp - lf) * 3600 / span, sp * 3600 / span, sp > 0 ? (rp - lf) / sp : 0.0);
    PrintThreads(threads_from, threads_to, span);
  }
  Shell("rm -rf " + dir);
  return 0;
}
