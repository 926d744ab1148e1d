// The program's entry: one copy per user, the data module first, then the main window, the
// restructure step, and the message loop. Always ends with exit code 0.

#include "app/main_window.h"
#include "app/single_instance.h"
#include "config/app_error.h"
#include "db/data_module.h"
#include "uikit/message_box.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <pthread.h>
#include <thread>
#include <cstdio>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signal_fd[2] = {-1, -1};

// SIGTERM and SIGINT are blocked in every thread (the database engine's too: a signal landing in
// one of its threads mid-wait leaves it spinning on detach) and taken by one thread that only
// tells the event loop.
sigset_t TerminateSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

void WaitForTerminateSignals() {
  const sigset_t set = TerminateSignals();
  int signal = 0;
  while (sigwait(&set, &signal) == 0) {
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_signal_fd[0], &byte, 1);
  }
}

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

}  // namespace

int main(int argc, char** argv) {
  if (!HasDisplay()) {
    std::fputs("vespermallow: 화면(디스플레이)이 없어 창을 열 수 없습니다. "
               "화면 없이 녹음하려면 vespermallow-recorder 를 실행하세요.\n"
               "vespermallow: no display to open the window on; to record without one, run vespermallow-recorder.\n",
               stderr);
    return 1;
  }
  // Before any thread exists, so every thread inherits the mask.
  const sigset_t terminate_signals = TerminateSignals();
  pthread_sigmask(SIG_BLOCK, &terminate_signals, nullptr);
  ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signal_fd);
  std::thread(WaitForTerminateSignals).detach();

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Vespermallow"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vespermallow"));
  QApplication::setQuitOnLastWindowClosed(false);

  SingleInstance instance;
  if (!instance.Acquire()) {
    SingleInstance::Send(SingleInstance::kActivateInstance);
    return 0;
  }

  SetAppErrorHandler([](const QString& message) {
    message_box::Warn(nullptr, QStringLiteral("Vespermallow"), message);
  });

  try {
    TDm dm;
    TfrmVespermallow window(dm);
    dm.RunRestructure();

    QObject::connect(&instance, &SingleInstance::activateRequested, &window, &TfrmVespermallow::ActivateInstance);
    // Message 1234 and an accepted update end the loop without the close steps. (exit, not quit:
    // Qt 6's quit closes the windows first, which would run them.)
    const auto end_loop = [] { QCoreApplication::exit(0); };
    QObject::connect(&instance, &SingleInstance::closeRequested, &app, end_loop);
    QObject::connect(&window, &TfrmVespermallow::terminateRequested, &app, end_loop);
    QObject::connect(&window, &TfrmVespermallow::formClosed, &app, end_loop);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) { DisconnectDatabase(); });

    // SIGTERM (the session ending, a service manager): finish a take in progress, close the
    // database, end.
    QSocketNotifier signal_notifier(g_signal_fd[1], QSocketNotifier::Read);
    QObject::connect(&signal_notifier, &QSocketNotifier::activated, &app, [&] {
      char byte;
      [[maybe_unused]] const auto got = ::read(g_signal_fd[1], &byte, 1);
      window.recorder().Shutdown();
      window.FormDestroy();
      QCoreApplication::exit(0);
    });

    // For the start-up benchmark: one line on standard output once the window is up with its list.
    if (qEnvironmentVariableIsSet("VESPERMALLOW_REPORT_STARTUP")) {
      QObject::connect(&window, &TfrmVespermallow::firstShown, &app, [&window] {
        std::printf("shown rows=%d\n", window.recentList().model()->rowCount());
        std::fflush(stdout);
      });
    }
    window.show();
    app.exec();
  } catch (const std::exception& e) {
    message_box::Warn(nullptr, QStringLiteral("Vespermallow"), QString::fromLocal8Bit(e.what()));
  } catch (...) {
    message_box::Warn(nullptr, QStringLiteral("Vespermallow"), QString());
  }
  return 0;
}
