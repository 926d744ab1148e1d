#include "config/app_path.h"
#include "support/temp_app_folder.h"

#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace {

TEST(AppPath, BuildsPathsInTheApplicationFolder) {
  TempAppFolder app;
  const QString root = app.path();
  ASSERT_TRUE(root.endsWith('/'));
  EXPECT_EQ(ApplicationFolder(), root);
  EXPECT_EQ(AppPath(QStringLiteral("System"), QStringLiteral("vespermallow.ini")), root + "System/vespermallow.ini");
  EXPECT_EQ(AppPath(QStringLiteral("DataVoice"), std::nullopt), root + "DataVoice");
  EXPECT_EQ(AppPath(std::nullopt, QStringLiteral("Soundbox.exe")), root + "Soundbox.exe");
  // The folder already ends in a separator, so an empty folder and no folder agree.
  EXPECT_EQ(AppPath(QString(), QStringLiteral("restruct.rbd")), root + "restruct.rbd");
  EXPECT_EQ(AppPath(std::nullopt, QStringLiteral("restruct.rbd")), root + "restruct.rbd");
  // Only the file's name is kept when a folder is given, whichever separator the file uses.
  EXPECT_EQ(AppPath(QStringLiteral("System"), QStringLiteral("C:\\Program Files\\x\\vespermallow.ini")),
            root + "System/vespermallow.ini");
  EXPECT_EQ(AppPath(QStringLiteral("System"), QStringLiteral("/etc/x/y.ini")), root + "System/y.ini");
  EXPECT_EQ(AppPath(QStringLiteral("System/"), QStringLiteral("y.ini")), root + "System/y.ini");
  EXPECT_LE(AppPath(QString(300, 'a'), QStringLiteral("b")).size(), 254);
}

TEST(AppPath, HomeVariableNamesTheFolderAndEnterMovesThere) {
  QTemporaryDir dir;
  qputenv("VESPERMALLOW_HOME", dir.path().toLocal8Bit());
  EXPECT_EQ(ApplicationFolder(), dir.path() + "/");
  const QString before = QDir::currentPath();
  EXPECT_TRUE(EnterAppFolder());
  EXPECT_EQ(QDir::currentPath() + "/", QDir(dir.path()).canonicalPath() + "/");
  QDir::setCurrent(before);
  qunsetenv("VESPERMALLOW_HOME");
  // Without the variable: the folder of the running program.
  EXPECT_EQ(ApplicationFolder(), QCoreApplication::applicationDirPath() + "/");
}

}  // namespace
