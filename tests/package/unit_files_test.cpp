// The recorder's systemd units as the real systemd-analyze judges them: a clean `verify` (no
// message at all, also no warning about an unknown or misspelt setting) and an exposure score of
// at most 2.5 from `security --offline=true`.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* const kUnits[] = {"vespermallow-recorder.service", "vespermallow-recorder@.service"};

QString UnitFile(const char* name) {
  return qEnvironmentVariable("VESPERMALLOW_SOURCE_DIR") + QStringLiteral("/dist/systemd/") + QString::fromLatin1(name);
}

QString SystemdAnalyze(const QStringList& args, int* exit_code, const QString& manpath = QString()) {
  QProcess p;
  if (!manpath.isEmpty()) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MANPATH"), manpath);
    p.setProcessEnvironment(env);
  }
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(QStringLiteral("systemd-analyze"), args);
  if (!p.waitForFinished(60000)) {
    p.kill();
    p.waitForFinished();
  }
  *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll());
}

bool HaveSystemdAnalyze() {
  QProcess p;
  p.start(QStringLiteral("systemd-analyze"), {QStringLiteral("--version")});
  return p.waitForFinished(10000) && p.exitCode() == 0;
}

TEST(UnitFiles, ExposureAtMostTwoAndAHalf) {
  if (!HaveSystemdAnalyze()) GTEST_SKIP() << "systemd-analyze is not installed";
  for (const char* unit : kUnits) {
    int code = -1;
    const QString report = SystemdAnalyze({"security", "--offline=true", UnitFile(unit)}, &code);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Overall exposure level for \\S+: (\\d+\\.\\d+)")).match(report);
    ASSERT_TRUE(m.hasMatch()) << unit << "\n" << report.toStdString();
    EXPECT_LE(m.captured(1).toDouble(), 2.5) << unit << "\n" << report.toStdString();
  }
}

// verify loads the units as the service manager would from a root of their own: the system's own
// units beside them, the installed program where ExecStart names it, and the man pages their
// Documentation= names where the package puts them.
TEST(UnitFiles, VerifyClean) {
  if (!HaveSystemdAnalyze()) GTEST_SKIP() << "systemd-analyze is not installed";
  QTemporaryDir root;
  ASSERT_TRUE(root.isValid());
  const QString units = root.filePath(QStringLiteral("lib/systemd/system"));
  ASSERT_TRUE(QDir().mkpath(units));
  for (const QFileInfo& f : QDir(QStringLiteral("/lib/systemd/system")).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
    QFile::copy(f.absoluteFilePath(), units + QLatin1Char('/') + f.fileName());
  for (const char* unit : kUnits) ASSERT_TRUE(QFile::copy(UnitFile(unit), units + QLatin1Char('/') + unit)) << unit;
  ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("usr/bin"))));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VM_RECORDER_PROGRAM), root.filePath(QStringLiteral("usr/bin/vespermallow-recorder"))));
  const QString man = root.filePath(QStringLiteral("usr/share/man"));
  ASSERT_TRUE(QDir().mkpath(man + QStringLiteral("/man1")));
  for (const char* page : {"vespermallow-recorder.1.gz", "vespermallow-setup.1.gz"})
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("VESPERMALLOW_BINARY_DIR") + QStringLiteral("/dist/gz/") + page,
                            man + QStringLiteral("/man1/") + page))
        << page;

  int code = -1;
  const QString messages = SystemdAnalyze({"verify", "--root=" + root.path(), "vespermallow-recorder.service",
                                "vespermallow-recorder@line2.service"}, &code, man);
  EXPECT_EQ(code, 0) << messages.toStdString();
  EXPECT_EQ(messages.trimmed().toStdString(), "");
}

}  // namespace
