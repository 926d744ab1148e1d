/*
 * Tests RunProgram with fake companion programs that record their working directory and arguments.
 * They check that one argument is passed verbatim without a shell, that relative names resolve,
 * that refused starts return 0, and that waiting returns only after the program ended.
 */
#include "config/app_path.h"
#include "update/run_program.h"
#include "update_test_support.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

TEST(RunProgram, PassesTheParameterAsOneArgumentWithoutAShell) {
  TempAppFolder app;
  ASSERT_TRUE(InstallCompanion(app, QStringLiteral("Pagelet.exe")));
  ASSERT_TRUE(EnterAppFolder());
  // Spaces, a semicolon, command substitutions, quotes and Hangul: a shell would split this text
  // or run `touch pwned`, so the pwned check below shows no shell was involved.
  const QString parameter = QStringLiteral("a b; touch pwned $(id) `id` \"q\" 한글");
  EXPECT_GT(RunProgram(app.File(QStringLiteral("Pagelet.exe")), parameter), 0);
  const auto start = WaitForCompanion(app, QStringLiteral("Pagelet.exe"));
  ASSERT_TRUE(start);
  EXPECT_EQ(start->arguments, QStringList{parameter});
  EXPECT_EQ(QDir(start->working_directory).canonicalPath(), QDir(app.path()).canonicalPath());
  EXPECT_FALSE(QFileInfo::exists(app.File(QStringLiteral("pwned"))));
}

TEST(RunProgram, NoParametersAndRelativeNames) {
  TempAppFolder app;
  ASSERT_TRUE(InstallCompanion(app, QStringLiteral("Renewer.exe")));
  ASSERT_TRUE(EnterAppFolder());
  EXPECT_GT(RunProgram(QStringLiteral("Renewer.exe")), 0);  // found in the current folder
  const auto start = WaitForCompanion(app, QStringLiteral("Renewer.exe"));
  ASSERT_TRUE(start);
  EXPECT_TRUE(start->arguments.isEmpty());
}

TEST(RunProgram, MissingOrNotExecutableIsNotStarted) {
  TempAppFolder app;
  ASSERT_TRUE(EnterAppFolder());
  EXPECT_EQ(RunProgram(app.File(QStringLiteral("Pagelet.exe")), QStringLiteral("x")), 0);
  EXPECT_EQ(RunProgram(QStringLiteral("Soundbox.exe")), 0);
  // The file exists but lacks the execute bit, so it must be refused; the missing `started` file
  // confirms the script never ran.
  app.WriteFile(QStringLiteral("Renewer.exe"), "#!/bin/sh\ntouch started\n");  // not marked executable
  EXPECT_EQ(RunProgram(app.File(QStringLiteral("Renewer.exe"))), 0);
  EXPECT_EQ(RunProgram(app.path()), 0);  // a folder
  EXPECT_EQ(RunProgram(QString()), 0);
  EXPECT_FALSE(QFileInfo::exists(app.File(QStringLiteral("started"))));
}

TEST(RunProgram, WaitReturnsAfterTheProgramEnded) {
  TempAppFolder app;
  ASSERT_TRUE(InstallCompanion(app, QStringLiteral("Pagelet.exe")));
  ASSERT_TRUE(EnterAppFolder());
  // The variable is set before the start so the child inherits it, and unset right after so later
  // starts do not linger. The fake sleeps 400 ms before writing its file.
  qputenv("FAKE_COMPANION_SLEEP_MS", "400");
  const qint64 pid = RunProgram(app.File(QStringLiteral("Pagelet.exe")), QStringLiteral("w"), true);
  qunsetenv("FAKE_COMPANION_SLEEP_MS");
  EXPECT_GT(pid, 0);
  // Written just before it ended, so already there without waiting.
  const auto start = WaitForCompanion(app, QStringLiteral("Pagelet.exe"), 0);
  ASSERT_TRUE(start);
  EXPECT_EQ(start->arguments, QStringList{QStringLiteral("w")});
}

}  // namespace
