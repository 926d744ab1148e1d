// CPU share of vespermallow-recorder listening to a minute of a line, against sox doing
// voice-activated recording (its "silence" effect) on the same sound in the same run. Both get the
// sound in real time: the recorder from its live-line file input, sox on its standard input fed by
// this harness at the line's pace. CPU time is each child's own (user + system, from wait4).
//
//   recorder_cpu_share_bench [seconds] [line-signals-off]     (default 60; the reader on)

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

double CpuSeconds(const rusage& r) {
  return static_cast<double>(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         static_cast<double>(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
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

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  const bool line_signals = !(argc > 2 && std::string(argv[2]) == "line-signals-off");
  char dir_template[] = "/tmp/vm-cpu-bench-XXXXXX";
  const std::string dir = mkdtemp(dir_template);
  const std::string app = dir + "/app/";
  Shell("mkdir -p " + app + "System " + app + "Database " + app + "DataVoice " + dir + "/sox");
  if (!line_signals) {
    std::ofstream(app + "System/vespermallow.ini") << "[SECTION_BASE]\r\nline_signal_reading=0\r\n";
  }
  // A minute of line: 5 s of silence, a few seconds of speech, silence to the end.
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

  // vespermallow-recorder, next to this harness in the build tree.
  std::string self = argv[0];
  const std::string build = self.substr(0, self.rfind("/bench/"));
  const std::string recorder = build + "/src/recorder/vespermallow-recorder";
  const auto t0 = std::chrono::steady_clock::now();
  const pid_t rec = Spawn({recorder, "--input-file", line}, -1, {"VESPERMALLOW_HOME=" + app});
  rusage rec_usage{};
  int status = 0;
  wait4(rec, &status, 0, &rec_usage);
  const double rec_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // sox on a pipe fed at the line's pace, 2048 bytes per block as the recorder's device delivers.
  std::ifstream raw_file(dir + "/line.raw", std::ios::binary);
  const std::vector<char> raw((std::istreambuf_iterator<char>(raw_file)), std::istreambuf_iterator<char>());
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return 1;
  const pid_t sox = Spawn({"sox", "-t", "raw", "-r", "11025", "-e", "unsigned-integer", "-b", "8", "-c", "1", "-",
                           dir + "/sox/take.wav", "silence", "1", "0.1", "1%", "1", "7.0", "1%", ":", "newfile", ":",
                           "restart"},
                          pipe_fds[0], {}, pipe_fds[1]);
  close(pipe_fds[0]);
  signal(SIGPIPE, SIG_IGN);
  const auto t1 = std::chrono::steady_clock::now();
  const double block_s = 2048.0 / 11025.0;
  for (std::size_t at = 0, n = 0; at < raw.size(); at += 2048, ++n) {
    std::this_thread::sleep_until(t1 + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(block_s * static_cast<double>(n + 1))));
    const std::size_t len = std::min<std::size_t>(2048, raw.size() - at);
    if (write(pipe_fds[1], raw.data() + at, len) < 0) break;
  }
  close(pipe_fds[1]);
  rusage sox_usage{};
  wait4(sox, &status, 0, &sox_usage);
  const double sox_wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t1).count();

  const double rec_cpu = CpuSeconds(rec_usage);
  const double sox_cpu = CpuSeconds(sox_usage);
  std::printf("line: %d s of sound at 11025 Hz 8-bit mono; line signal reader %s\n", seconds,
              line_signals ? "on" : "off");
  std::printf("vespermallow-recorder: %.3f s CPU in %.1f s = %.2f %% of one core (incl. start-up)\n", rec_cpu, rec_wall,
              100.0 * rec_cpu / rec_wall);
  std::printf("sox silence effect:    %.3f s CPU in %.1f s = %.2f %% of one core\n", sox_cpu, sox_wall,
              100.0 * sox_cpu / sox_wall);
  std::printf("ratio recorder / sox:  %.2f\n", sox_cpu > 0 ? rec_cpu / sox_cpu : 0.0);
  Shell("rm -rf " + dir);
  return 0;
}
