// The program's entry: one copy per user, the data module first, then the main window, the
// restructure step, and the message loop. Always ends with exit code 0.

#include "app/main_window.h"
#include "app/single_instance.h"
#include "appfolder/user_app_folder.h"
#include "config/app_error.h"
#include "config/library_messages.h"
#include "config/stop_signals.h"
#include "db/data_module.h"
#include "recorder/portaudio_library.h"
#include "uikit/korean_translation.h"
#include "uikit/message_box.h"

#include <QApplication>

#include <cstdio>
#include <exception>
#include <optional>

#include <sys/resource.h>

namespace {

bool HasDisplay() {
  return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
         !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

// A copy ending with a backup of a large database may take this long.
constexpr int kWaitForEndingCopyMs = 60 * 60 * 1000;

}  // namespace

int main(int argc, char** argv) {
  library_messages::InstallQtMessageHandler();
  if (!HasDisplay()) {
    std::fputs("vespermallow: 화면(디스플레이)이 없어 창을 열 수 없습니다. "
               "화면 없이 녹음하려면 vespermallow-recorder 를 실행하세요.\n"
               "vespermallow: no display to open the window on; to record without one, run vespermallow-recorder.\n",
               stderr);
    return 1;
  }
  // Before any thread exists, so every thread inherits the mask.
  TakeStopSignals();

  // One copy per user, decided first: a second start hands over to the running copy and ends
  // without opening a window or the database.
  SingleInstance instance;
  if (!instance.Lock()) {
    if (SingleInstance::Ask(SingleInstance::kActivateInstance) != "ending") return 0;
    // The running copy is in its close steps (its last backup, after its recorder stopped): this
    // start takes over once it has ended, so the line is not left without a recorder.
    std::fputs("vespermallow: 실행 중인 프로그램이 끝나기를 기다립니다 (데이터베이스 백업 중).\n", stderr);
    if (!instance.WaitForLock(kWaitForEndingCopyMs)) {
      std::fputs("vespermallow: 실행 중인 프로그램이 끝나지 않아 시작하지 못했습니다.\n", stderr);
      return 1;
    }
  }
  // Installed in /usr/bin: the user's own folder, made with an empty database on the first start.
  const UserAppFolder app_folder = PrepareUserAppFolder();
  // The data module before the application object: the database opens on a thread of its own
  // while the application object and the window are made (the engine's start takes longer than
  // either). A failure here is shown once a message box can be.
  std::optional<TDm> dm;
  std::exception_ptr dm_failure;
  try {
    dm.emplace(TDm::kOpenInBackground);
  } catch (...) {
    dm_failure = std::current_exception();
  }

  QApplication app(argc, argv);
  uikit::InstallKoreanTranslation(app);
  if (!app_folder.error.isEmpty()) message_box::Warn(nullptr, QStringLiteral("Vespermallow"), app_folder.error);
  QApplication::setApplicationName(QStringLiteral("Vespermallow"));
  QApplication::setApplicationDisplayName(QStringLiteral("Vespermallow"));
  QApplication::setQuitOnLastWindowClosed(false);
  instance.Listen();  // when it fails: still the only copy, just not reachable

  SetAppErrorHandler([](const QString& message) {
    message_box::Warn(nullptr, QStringLiteral("Vespermallow"), message);
  });

  try {
    if (dm_failure) std::rethrow_exception(dm_failure);
    // The list is read as the window is shown, once the database is open.
    TfrmVespermallow window(*dm);
    dm->RunRestructure();

    window.SyncAutostart = KeepAutostartEntry;
    QObject::connect(&instance, &SingleInstance::activateRequested, &window, &TfrmVespermallow::ActivateInstance);
    QObject::connect(&window, &TfrmVespermallow::closeStepsBegun, &instance, &SingleInstance::SetEnding);
    // Message 1234 and an accepted update end the loop without the close steps. (exit, not quit:
    // Qt 6's quit closes the windows first, which would run them.)
    const auto end_loop = [] { QCoreApplication::exit(0); };
    QObject::connect(&instance, &SingleInstance::closeRequested, &app, end_loop);
    QObject::connect(&window, &TfrmVespermallow::terminateRequested, &app, end_loop);
    QObject::connect(&window, &TfrmVespermallow::formClosed, &app, end_loop);
    // The desktop saving its session (commitDataRequest) is not the session ending: it may come
    // at any time while the user goes on working, so the program carries on and nothing is
    // closed. The session really ending reaches us as a request to close the window (the session
    // manager's "die": the close steps in closeEvent) or as SIGTERM (below).

    // SIGTERM (the session ending, a service manager): the close steps (live device values and
    // settings saved, a take in progress completed with its row), the database closed, the end.
    StopSignalNotifier stop_signals;
    QObject::connect(&stop_signals, &StopSignalNotifier::received, &app, [&] {
      window.FormClose();
      window.FormDestroy();
      QCoreApplication::exit(0);
    });

    // For the start-up benchmark and tests: a line on standard output once the window is up with
    // its list (with the processor time used until then), and one once the sound devices are set up.
    if (qEnvironmentVariableIsSet("VESPERMALLOW_REPORT_STARTUP")) {
      QObject::connect(&window, &TfrmVespermallow::firstShown, &app, [&window] {
        rusage usage{};  // every thread's processor time so far, those already ended included
        ::getrusage(RUSAGE_SELF, &usage);
        const double cpu_ms = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                              (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
        std::printf("shown rows=%d cpu_ms=%.1f\n", window.recentList().model()->rowCount(), cpu_ms);
        std::fflush(stdout);
      });
      QObject::connect(&window, &TfrmVespermallow::audioReady, &app, [] {
        std::printf("sound ready\n");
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
  dm.reset();  // the connection closed, the opening thread ended
  // The window and its devices are gone: PortAudio ends here, after a first start still running.
  PortAudioLibrary::End();
  return 0;
}
