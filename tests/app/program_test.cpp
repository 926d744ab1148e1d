// The real program, started as a process: one copy per user, the 1134 and 1234 messages, SIGTERM.

#include "app/single_instance.h"
#include "config/ini_file.h"
#include "support/db/test_database.h"
#include "support/wait_until.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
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

  // Waits until the running copy answers on its socket (the window is up).
  bool WaitUntilListening() {
    return WaitUntil([] { return SingleInstance::Send(0, 500) == false && QFile::exists(SingleInstance::SocketPath()); },
                     20000) &&
           WaitUntil([this] { return Settings().Value("USER_INFO", "upgrade_lastcheckdate").has_value(); }, 20000);
  }

  IniFile Settings() const { return IniFile(tdb_.folder().File("System/vespermallow.ini")); }

  TestDatabase tdb_;
  QTemporaryDir runtime_;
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

// SIGTERM is how a desktop session (systemd-logind) ends the programs at logout: the program ends
// promptly, with its close steps (the recorder settings written).
TEST_F(ProgramTest, SigtermEndsTheProgramPromptlyWithItsCloseSteps) {
  auto p = Start();
  ASSERT_TRUE(WaitUntilListening());
  EXPECT_FALSE(Settings().Value("SECTION_BASE", "wavein_volume").has_value());
  ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
  ASSERT_TRUE(p->waitForFinished(15000)) << "the program did not end after SIGTERM";
  EXPECT_EQ(p->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(p->exitCode(), 0);
  EXPECT_TRUE(Settings().Value("SECTION_BASE", "wavein_volume").has_value());
}

}  // namespace
