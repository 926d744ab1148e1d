// vespermallow-recorder: the recording engine without windows, for an office machine without a
// desktop. It reads the application folder like the program, listens with Auto on, records takes
// and logs them into the database, and prints one line per take. SIGINT and SIGTERM end a take in
// progress cleanly. Under systemd (Type=notify) it says when it is ready and what it is doing, and
// keeps the watchdog fed; `--status` tells an administrator the state of the recorder on a folder.

#include "appfolder/user_app_folder.h"
#include "callrows/attach_to_keeper.h"
#include "callrows/db_call_rows.h"
#include "callrows/queued_call_rows.h"
#include "config/app_path.h"
#include "config/app_settings.h"
#include "config/library_messages.h"
#include "config/stop_signals.h"
#include "db/connection_keeper.h"
#include "db/daily_backup.h"
#include "db/data_module.h"
#include "headless/status_file.h"
#include "headless/systemd_service.h"
#include "recorder/file_input.h"
#include "recorder/portaudio_devices.h"
#include "recorder/portaudio_library.h"
#include "recorder/recorder.h"
#include "recorder/recorder_state_feed.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

namespace {


// This program never plays anything.
class NoOutput : public WaveOutput {
 public:
  NoOutput() { SetDeviceID(-2); }
  QString ProductName() const override { return {}; }
  void SetFileName(const QString& path) override { file_ = path; }
  QString FileName() const override { return file_; }
  long long LengthMs() const override { return 0; }
  void SetPositionMs(long long) override {}
  long long Position() const override { return 0; }

 protected:
  void DoOpen() override { throw DeviceError(QStringLiteral("출력 장치가 없습니다.")); }
  void DoStart() override {}
  void DoHalt() override {}
  void DoReset() override {}
  void DoClose() override {}

 private:
  QString file_;
};

}  // namespace

int main(int argc, char** argv) {
  library_messages::InstallQtMessageHandler();
  // Before any thread exists; a take in progress is then ended on the main thread.
  if (!TakeStopSignals()) return 1;

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("vespermallow-recorder"));
  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Vespermallow 녹음 엔진 (창 없음): 자동 녹음으로 통화를 녹음하고 데이터베이스에 기록합니다.\n"
      "응용 프로그램 폴더는 VESPERMALLOW_HOME 또는 프로그램이 있는 폴더입니다."));
  parser.addHelpOption();
  QCommandLineOption input_file(QStringLiteral("input-file"),
                                QStringLiteral("소리 장치 대신 WAV 파일에서 소리를 받습니다; 파일이 끝나고 녹음이 끝나면 종료합니다."),
                                QStringLiteral("WAV"));
  parser.addOption(input_file);
  QCommandLineOption list_inputs(QStringLiteral("list-inputs"),
                                 QStringLiteral("입력 장치를 설정 파일의 번호(RECORD_WAVEIN_DEVICEID)와 함께 보여 주고 끝냅니다."));
  parser.addOption(list_inputs);
  QCommandLineOption status(QStringLiteral("status"),
                            QStringLiteral("폴더(없으면 응용 프로그램 폴더)에서 실행 중인 녹음기의 상태를 보여 주고 끝냅니다. "
                                           "종료 코드: 0 정상, 1 문제 있음, 3 실행 중인 녹음기 없음."));
  parser.addOption(status);
  parser.addPositionalArgument(QStringLiteral("folder"), QStringLiteral("--status와 함께: 녹음기의 응용 프로그램 폴더"),
                               QStringLiteral("[folder]"));
  parser.process(app);

  if (parser.isSet(status)) {
    // Only read: no folder is made and no settings are loaded. The folder given, else
    // VESPERMALLOW_HOME, else the service's folder for an installed program (an administrator
    // asks about the service), else the program's own folder.
    QString folder = parser.positionalArguments().value(0);
    if (folder.isEmpty() && qEnvironmentVariableIsEmpty("VESPERMALLOW_HOME") &&
        IsSystemProgramFolder(QCoreApplication::applicationDirPath()))
      folder = QStringLiteral("/srv/vespermallow/");
    if (folder.isEmpty()) folder = ApplicationFolder();
    folder = QDir(folder).absolutePath() + QLatin1Char('/');
    const StatusReport report = DescribeStatus(folder, ReadStatus(folder));
    QTextStream(stdout) << report.text << Qt::endl;
    return report.exit_code;
  }

  if (parser.isSet(list_inputs)) {
    // One line per device: the number the settings use, a tab, the device's name.
    const QStringList names = audio_devices::InputNames();
    QTextStream out(stdout);
    for (int i = 0; i < names.size(); ++i) out << i << '\t' << names[i] << Qt::endl;
    if (names.isEmpty())
      std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("사용할 수 있는 입력 장치가 없습니다.")));
    return names.isEmpty() ? 1 : 0;
  }

  QString file = parser.value(input_file);
  if (file.isEmpty()) file = qEnvironmentVariable("VESPERMALLOW_INPUT_FILE");
  const UserAppFolder app_folder = PrepareUserAppFolder();
  if (!app_folder.error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(app_folder.error));

  // PortAudio's first start (its probe of the sound system) runs while the database opens.
  if (file.isEmpty()) PortAudioLibrary::StartProbe();
  TDm dm;  // loads the settings and opens the database
  AppSettings settings = dm.app_settings;
  settings.sound_auto_recording = 1;  // this program always listens; the stored choice is not changed

  const auto say = [](const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
  };
  // Rows are written on a thread of their own, so no database fault holds up the recording; rows
  // that cannot be written wait in the journal and are written when the database is back.
  QueuedCallRows rows(dm.fdbTel, ApplicationFolder() + QStringLiteral("Journal"));
  if (!rows.JournalUsable())
    say(QStringLiteral("통화 기록 보관 폴더를 만들 수 없습니다: 데이터베이스가 없는 동안의 통화 기록은 남지 않습니다."));
  QObject::connect(&rows, &QueuedCallRows::notice, &app, say);
  AttachToKeeper(rows, dm.keeper(), dm.fdbTel);
  rows.Start();  // also writes the rows kept by an earlier run

  auto input = std::unique_ptr<WaveInput>(MakeInputDevice(file, nullptr));
  FileInput* file_input = qobject_cast<FileInput*>(input.get());
  Recorder recorder(&settings, std::move(input), std::make_unique<NoOutput>());
  recorder.SetCallRows(&rows);
  recorder.SetDisplayShown(false);  // no window

  QTextStream out(stdout);
  QObject::connect(&recorder, &Recorder::takeEnded,
                   [&](const QString& path, const QDateTime& start, const QDateTime& end, long long size) {
                     out << start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t'
                         << end.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) << '\t' << path << '\t' << size
                         << Qt::endl;
                   });
  QObject::connect(&recorder, &Recorder::warningMessage,
                   [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); });
  // A lost input device is looked for again by the recorder: one line when it goes, one when it is back.
  QObject::connect(&recorder, &Recorder::inputDeviceNotice, [](const QString& text, bool) {
    std::fprintf(stderr, "%s %s\n", qPrintable(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))),
                 qPrintable(text));
  });
  int exit_code = 0;
  QObject::connect(&recorder, &Recorder::errorMessage, [&](const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    // Without a window nobody can press Record again: end, so a service manager can restart us. A
    // line file that cannot be read is the caller's to mend, and has a code of its own.
    exit_code = recorder.InputUnusable() ? 2 : 1;
    QCoreApplication::exit(exit_code);
  });

  StopSignalNotifier stop_signals;
  QObject::connect(&stop_signals, &StopSignalNotifier::received, [&] {
    recorder.Shutdown();  // a take in progress is completed with its row
    QCoreApplication::quit();
  });
  // The state for systemd (STATUS=) and for `--status` (the status file), kept while running.
  SystemdService service;
  StatusFile status_file(ApplicationFolder());
  {
    QString why;
    if (!status_file.Hold(&why))
      say(QStringLiteral("상태 파일을 만들 수 없습니다 (--status는 이 녹음기를 보지 못합니다): %1").arg(why));
  }
  RecorderStateFeed state(recorder, settings);
  QObject::connect(&state, &RecorderStateFeed::changed, [&](const RecorderState& now) {
    service.Status(now.Text());
    status_file.Write(now);
  });
  if (!dm.fdbTel.Connected()) state.DatabaseAway(true);
  QObject::connect(&dm.keeper(), &ConnectionKeeper::lost, &state, [&] { state.DatabaseAway(true); });
  QObject::connect(&dm.keeper(), &ConnectionKeeper::restored, &state, [&] { state.DatabaseAway(false); });
  // The rows' own connection finds the database away first when nothing else uses it: rows are
  // kept, or the kept ones written.
  QObject::connect(&rows, &QueuedCallRows::notice, &state,
                   [&](const QString& text) { state.DatabaseAway(text == DbCallRows::KeptText()); });
  QObject::connect(&recorder, &Recorder::levelChanged, &service, [&] { service.BlockHandled(); });

  QTimer done_check;
  if (file_input) {
    // With a file: end once it has been played and no take is running or about to start. Checked
    // once a second from the file's end on: until then nothing wakes the listening program for it.
    done_check.setInterval(1000);
    QObject::connect(&done_check, &QTimer::timeout, [&] {
      if (file_input->AtEnd() && !recorder.TakeInProgress() &&
          recorder.PendingAutoAction() != Recorder::AutoAction::kRecord) {
        recorder.Shutdown();
        QCoreApplication::quit();
      }
    });
    QObject::connect(file_input, &FileInput::finished, &done_check, qOverload<>(&QTimer::start));
  }

  // The call database backed up when due (checked every hour), beside the recording.
  db::DailyBackup backup;
  QObject::connect(&backup, &db::DailyBackup::finished, [&](const db::BackupOutcome& outcome) {
    // Standard output holds the takes alone; a backup is said beside the other notices.
    if (outcome.made)
      std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("백업: %1").arg(outcome.file)));
    else if (!outcome.error.isEmpty())
      std::fprintf(stderr, "%s\n", qPrintable(outcome.error));
    state.BackupFinished(outcome.made || outcome.made_elsewhere, outcome.error);
  });
  backup.Start();

  recorder.ApplyAudioSettings();
  if (recorder.Input()->DeviceID() < -1) {
    std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("사용할 수 있는 입력 장치가 없습니다.")));
    return 1;
  }
  // The input is open and the database was opened (or its rows go to the journal until it is
  // back: the recorder records either way, so it counts as ready).
  state.Start();
  service.Ready();
  service.StartWatchdog([&] {
    // No blocks, rightly: the input is being looked for again, or the input file has ended.
    return recorder.InputLost() || (file_input && file_input->AtEnd());
  });
  const int code = app.exec();
  service.Stopping();
  recorder.Shutdown();
  return code != 0 ? code : exit_code;
}
