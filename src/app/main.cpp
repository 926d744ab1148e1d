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
#include <cstdio>
#include <exception>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_signal_fd[2] = {-1, -1};

void OnTerminateSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(g_signal_fd[0], &byte, 1);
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
    // Message 1234 and an accepted update end the loop without the close steps.
    QObject::connect(&instance, &SingleInstance::closeRequested, &app, &QApplication::quit);
    QObject::connect(&window, &TfrmVespermallow::terminateRequested, &app, &QApplication::quit);
    QObject::connect(&window, &TfrmVespermallow::formClosed, &app, &QApplication::quit);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager&) { DisconnectDatabase(); });

    // SIGTERM (the session ending, a service manager): finish a take in progress, close the
    // database, end.
    std::unique_ptr<QSocketNotifier> signal_notifier;
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signal_fd) == 0) {
      signal_notifier = std::make_unique<QSocketNotifier>(g_signal_fd[1], QSocketNotifier::Read);
      QObject::connect(signal_notifier.get(), &QSocketNotifier::activated, &app, [&] {
        char byte;
        [[maybe_unused]] const auto got = ::read(g_signal_fd[1], &byte, 1);
        window.recorder().Shutdown();
        window.FormDestroy();
        app.quit();
      });
      std::signal(SIGTERM, OnTerminateSignal);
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
