// The real program, started as a process: one copy per user, the 1134 and 1234 messages, SIGTERM,
// and what it prints when started from a terminal.

#include "app/single_instance.h"
#include "config/ini_file.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <future>

namespace {

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString();
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert("QT_QPA_PLATFORM", "offscreen");
    env_.insert("VESPERMALLOW_HOME", tdb_.folder().path());
    env_.insert("XDG_RUNTIME_DIR", runtime_.path());
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit());
  }
  void TearDown() override { qunsetenv("XDG_RUNTIME_DIR"); }

  std::unique_ptr<QProcess> Start() {
    auto p = std::make_unique<QProcess>();
    p->setProcessEnvironment(env_);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(Program(), {});
    EXPECT_TRUE(p->waitForStarted(5000));
    return p;
  }

  static QString Program() { return qEnvironmentVariable("VESPERMALLOW_BINARY_DIR") + "/src/app/vespermallow"; }
  static QString Recorder() {
    return qEnvironmentVariable("VESPERMALLOW_BINARY_DIR") + "/src/headless/vespermallow-recorder";
  }

  // A terminal's environment on a machine without sound devices or a sound server and without
  // XDG_RUNTIME_DIR: ALSA finds no card, the JACK and PulseAudio clients no server, Qt no runtime
  // folder. (Qt's fallback folder is made under TMPDIR, here one of the test's own.)
  QProcessEnvironment NoSoundNoRuntimeFolder() {
    QProcessEnvironment env = env_;
    env.remove("XDG_RUNTIME_DIR");
    env.remove("PULSE_SERVER");
    env.remove("JACK_DEFAULT_SERVER");
    env.remove("VESPERMALLOW_LIBRARY_MESSAGES");
    env.insert("TMPDIR", quiet_tmp_.path());
    env.insert("HOME", quiet_tmp_.path());
    env.insert("PULSE_CLIENTCONFIG", quiet_tmp_.filePath("client.conf"));  // no autospawned server
    QFile conf(quiet_tmp_.filePath("client.conf"));
    EXPECT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("autospawn = no\n");
    return env;
  }

  // Waits until the running copy answers on its socket (the window is up).
  bool WaitUntilListening() {
    return WaitUntil([] { return SingleInstance::Send(0, 500) == false && QFile::exists(SingleInstance::SocketPath()); },
                     20000) &&
           WaitUntil([this] { return Settings().Value("USER_INFO", "upgrade_lastcheckdate").has_value(); }, 20000);
  }

  IniFile Settings() const { return IniFile(tdb_.folder().File("System/vespermallow.ini")); }

  TestDatabase tdb_;
  QTemporaryDir runtime_;
  QTemporaryDir quiet_tmp_;
  QProcessEnvironment env_;
};

TEST_F(ProgramTest, ASecondCopyHandsOverAndEndsThen1234EndsTheFirstWithoutSaving) {
  auto first = Start();
  ASSERT_TRUE(WaitUntilListening());
  auto second = Start();
  ASSERT_TRUE(second->waitForFinished(15000));
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);

  EXPECT_TRUE(SingleInstance::Send(SingleInstance::kCloseApplication, 5000));
  ASSERT_TRUE(first->waitForFinished(15000));
  EXPECT_EQ(first->exitCode(), 0);
  // The close steps did not run: the recorder settings were never written.
  EXPECT_FALSE(Settings().Value("SECTION_BASE", "wavein_volume").has_value());
}

// The second copy decides before it sets up anything else: it hands over and ends without
// opening the window system (here a display no one serves, which would end it with an error) or
// the database.
TEST_F(ProgramTest, ASecondCopyHandsOverBeforeItOpensTheDisplay) {
  auto first = Start();
  ASSERT_TRUE(WaitUntilListening());
  QProcessEnvironment env = env_;
  env.insert("QT_QPA_PLATFORM", "xcb");
  env.insert("DISPLAY", ":97");  // no X server answers there
  QProcess second;
  second.setProcessEnvironment(env);
  second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  second.start(Program(), {});
  ASSERT_TRUE(second.waitForFinished(15000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(first->state(), QProcess::Running);
  EXPECT_TRUE(SingleInstance::Send(SingleInstance::kCloseApplication, 5000));
  ASSERT_TRUE(first->waitForFinished(15000));
}

// SIGTERM is how a desktop session (systemd-logind) ends the programs at logout: the program ends
// promptly, with its close steps (the recorder settings written).
TEST_F(ProgramTest, SigtermEndsTheProgramPromptlyWithItsCloseSteps) {
  auto p = Start();
  ASSERT_TRUE(WaitUntilListening());
  EXPECT_FALSE(Settings().Value("SECTION_BASE", "wavein_volume").has_value());
  p->terminate();
  ASSERT_TRUE(p->waitForFinished(15000)) << "the program did not end after SIGTERM";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_TRUE(Settings().Value("SECTION_BASE", "wavein_volume").has_value());
}

// The sound libraries' and Qt's own diagnostics stay out of the terminal: the program prints
// nothing but its own lines (here the two the start-up report asks for), also once the sound
// system has been probed.
TEST_F(ProgramTest, StartsFromATerminalWithoutPrintingTheLibrariesDiagnostics) {
  QProcess p;
  QProcessEnvironment env = NoSoundNoRuntimeFolder();
  env.insert("VESPERMALLOW_REPORT_STARTUP", "1");
  p.setProcessEnvironment(env);
  p.start(Program(), {});
  ASSERT_TRUE(p.waitForStarted(5000));
  QByteArray out;
  ASSERT_TRUE(WaitUntil([&] {
    out += p.readAllStandardOutput();
    return out.contains("sound ready\n");
  }, 60000)) << out.toStdString() << p.readAllStandardError().toStdString();
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(15000));
  out += p.readAllStandardOutput();
  const QByteArray err = p.readAllStandardError();
  const QList<QByteArray> lines = out.trimmed().split('\n');
  ASSERT_EQ(lines.size(), 2) << out.toStdString();
  EXPECT_TRUE(lines[0].startsWith("shown rows=")) << out.toStdString();
  EXPECT_EQ(lines[1], "sound ready");
  EXPECT_EQ(err.toStdString(), "");
}

// The window's start loads only what its first show needs: libcurl (and the TLS, Kerberos and LDAP
// libraries it brings) is loaded by the update check when it first runs, after the show; Qt Network
// (and its Kerberos and proxy libraries) not at all; the sound file, resampling, spectrum and
// line-signal libraries (and their codec and image libraries) once the sound system is probed;
// the database client by the connection, on its own thread.
TEST_F(ProgramTest, StartsWithoutLoadingTheNetworkSoundHandlingOrDatabaseLibraries) {
  QProcess ldd;
  ldd.start(QStringLiteral("ldd"), {Program()});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const QByteArray libraries = ldd.readAllStandardOutput();
  ASSERT_TRUE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libcurl")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libQt6Network")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libgssapi_krb5")) << libraries.toStdString();
  for (const char* handling : {"libsndfile", "libsamplerate", "libfftw3", "libspandsp", "libFLAC", "libtiff", "libfbclient"})
    EXPECT_FALSE(libraries.contains(handling)) << handling;
}

// vespermallow-recorder in the same place: it keeps looking for an input (PortAudio started again
// for each look) and says so in its own dated lines, in Korean, and nothing else.
TEST_F(ProgramTest, TheRecorderWithoutASoundDevicePrintsOnlyItsOwnLines) {
  QProcess p;
  p.setProcessEnvironment(NoSoundNoRuntimeFolder());
  p.start(Recorder(), {});
  ASSERT_TRUE(p.waitForStarted(5000));
  QByteArray err;
  const QByteArray lost = QStringLiteral("입력 장치에서 소리가 들어오지 않습니다").toUtf8();
  ASSERT_TRUE(WaitUntil([&] {
    err += p.readAllStandardError();
    return err.contains(lost);
  }, 60000)) << err.toStdString();
  QThread::sleep(4);  // the looks after 1 and 2 s
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_EQ(p.readAllStandardOutput().toStdString(), "");
  err += p.readAllStandardError();
  // Its own lines: the dated ones about the input, and the first start's backup.
  const QRegularExpression own(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d ") +
                               QRegularExpression::escape(QString::fromUtf8(lost)) + QStringLiteral("|백업: )"));
  for (const QString& line : QString::fromUtf8(err).trimmed().split('\n'))
    EXPECT_TRUE(own.match(line).hasMatch()) << line.toStdString();
}

}  // namespace
