// The first start in a new application folder: the program makes the folder with an empty
// database (as vespermallow-setup does) and starts on it. An installed program (in /usr/bin) does
// the same in the user's ~/Vespermallow.

#include "app/single_instance.h"
#include "appfolder/user_app_folder.h"
#include "config/ini_file.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(FirstStart, TheProgramMakesANewApplicationFolderWithAnEmptyDatabase) {
  QTemporaryDir runtime, parent;
  const QString folder = parent.filePath("new office");
  qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("VESPERMALLOW_HOME", folder);
  env.insert("XDG_RUNTIME_DIR", runtime.path());
  env.insert("XDG_CONFIG_HOME", parent.filePath("config"));
  QProcess p;
  p.setProcessEnvironment(env);
  p.setProcessChannelMode(QProcess::ForwardedChannels);
  p.start(qEnvironmentVariable("VESPERMALLOW_BINARY_DIR") + "/src/app/vespermallow", {});
  ASSERT_TRUE(p.waitForStarted(5000));
  // Up on its database: the recent list read it and the profile was stamped.
  EXPECT_TRUE(WaitUntil([&] { return IniFile(folder + "/System/vespermallow.ini").Value("USER_INFO", "upgrade_lastcheckdate").has_value(); }, 30000));
  EXPECT_TRUE(QFile::exists(folder + "/Database/vespermallowdb.fdb"));
  EXPECT_TRUE(QDir(folder + "/DataVoice").exists());
  EXPECT_FALSE(QFile::exists(folder + "/restruct.rbd")) << "the database could not be opened";
  // Autostart is on by default: the user's entry names this program and its folder.
  EXPECT_TRUE(WaitUntil([&] { return QFile::exists(parent.filePath("config/autostart/vespermallow.desktop")); }, 10000));
  p.terminate();
  ASSERT_TRUE(p.waitForFinished(15000));
  EXPECT_EQ(p.exitCode(), 0);
  qunsetenv("XDG_RUNTIME_DIR");
}

TEST(FirstStart, AProgramInASystemFolderUsesTheUsersFolder) {
  EXPECT_TRUE(IsSystemProgramFolder("/usr/bin"));
  EXPECT_TRUE(IsSystemProgramFolder("/usr/local/bin"));
  QTemporaryDir own;
  EXPECT_FALSE(IsSystemProgramFolder(own.path()));
}

}  // namespace
