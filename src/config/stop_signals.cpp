/*
 * Routes SIGINT and SIGTERM through a socket pair: a detached thread waits for them with sigwait
 * and writes one byte per signal, and each StopSignalNotifier reads a byte and emits received() on
 * its own thread.
 */
#include "config/stop_signals.h"

#include <csignal>
#include <pthread.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Index 0 is written by the signal thread, index 1 is read by the notifier.
int g_signal_fd[2] = {-1, -1};

sigset_t StopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

bool TakeStopSignals() {
  const sigset_t set = StopSignals();
  // sigwait only takes blocked signals, and the thread started below inherits this mask.
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_fd) != 0) return false;
  std::thread([set] {
    int signal = 0;
    while (sigwait(&set, &signal) == 0) {
      const char byte = 1;
      [[maybe_unused]] const auto written = ::write(g_signal_fd[0], &byte, 1);
    }
  }).detach();
  return true;
}

StopSignalNotifier::StopSignalNotifier(QObject* parent)
    : QObject(parent), notifier_(g_signal_fd[1], QSocketNotifier::Read) {
  // Each activation consumes one byte, so signals that arrive close together still give one
  // received() each.
  connect(&notifier_, &QSocketNotifier::activated, this, [this] {
    char byte;
    [[maybe_unused]] const auto got = ::read(g_signal_fd[1], &byte, 1);
    emit received();
  });
}
