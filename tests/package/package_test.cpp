// The Debian package as CPack makes it from this build: its file name, the files an installed
// program needs (programs, menu entry, icons, AppStream metadata, systemd units, man pages, the
// Debian documents), its Depends and maintainer scripts, and lintian's judgement of it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Merges standard output and error into one UTF-8 string, waiting up to five minutes by default.
// When the process does not exit normally, the reported code is -1.
QString RunTool(const QString& program, const QStringList& args, int* exit_code = nullptr, int timeout_ms = 300000) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  p.waitForFinished(timeout_ms);
  if (exit_code) *exit_code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return QString::fromUtf8(p.readAll());
}

// Builds the package once for the whole suite into a temporary directory shared through static
// pointers. Every test then stops in SetUp with cpack's log if no package was made.
class PackageTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    out_ = new QTemporaryDir;
    int code = -1;
    // cpack takes its configuration file from the environment, writes Debian output into the
    // temporary directory, and its merged output is kept for the failure message.
    log_ = new QString(RunTool("cpack", {"-G", "DEB", "-B", out_->path(), "--config",
                                     qEnvironmentVariable("VESPERMALLOW_CPACK_CONFIG")}, &code));
    const QStringList debs = QDir(out_->path()).entryList({"*.deb"}, QDir::Files);
    // deb_ is set only when cpack succeeded and left exactly one .deb; otherwise it stays null.
    if (code == 0 && debs.size() == 1) deb_ = new QString(QDir(out_->path()).filePath(debs.first()));
  }
  static void TearDownTestSuite() {
    // Deleting the QTemporaryDir removes the built package with it.
    delete out_;
    delete log_;
    delete deb_;
  }
  void SetUp() override { ASSERT_NE(deb_, nullptr) << log_->toStdString(); }

  // dpkg-deb -f prints one control field followed by a newline, which trimmed() drops.
  static QString Field(const char* name) { return RunTool("dpkg-deb", {"-f", *deb_, name}).trimmed(); }
  // Pipes dpkg-deb's filesystem tar into tar -xOf, which writes one member to standard output. The
  // path must be spelled as the listing shows it, with the leading "./"; a missing member gives an
  // empty string.
  static QString FileText(const QString& path) {
    QProcess tar;
    QProcess deb;
    deb.setStandardOutputProcess(&tar);
    deb.start("dpkg-deb", {"--fsys-tarfile", *deb_});
    tar.start("tar", {"-xOf", "-", path});
    deb.waitForFinished();
    tar.waitForFinished();
    return QString::fromUtf8(tar.readAllStandardOutput());
  }

  static QTemporaryDir* out_;
  static QString* log_;
  static QString* deb_;
};

QTemporaryDir* PackageTest::out_ = nullptr;
QString* PackageTest::log_ = nullptr;
QString* PackageTest::deb_ = nullptr;

TEST_F(PackageTest, NamedByVersionAndArchitecture) {
  const QString arch = RunTool("dpkg", {"--print-architecture"}).trimmed();
  // The architecture comes from dpkg on the build machine, so the file name must be
  // vespermallow_<Version>_<arch>.deb.
  EXPECT_EQ(QFileInfo(*deb_).fileName(), QStringLiteral("vespermallow_%1_%2.deb").arg(Field("Version"), arch));
  EXPECT_EQ(Field("Package"), "vespermallow");
  EXPECT_EQ(Field("Architecture"), arch);
}

TEST_F(PackageTest, HoldsTheProgramsMenuEntryIconsMetadataAndUnits) {
  const QString listing = RunTool("dpkg-deb", {"-c", *deb_});
  // Each path is matched with a space before it and a newline after it, so that
  // ./usr/bin/vespermallow is not found merely as the start of ./usr/bin/vespermallow-recorder.
  for (const char* path :
       {"./usr/bin/vespermallow", "./usr/bin/vespermallow-recorder", "./usr/bin/vespermallow-setup",
        "./usr/share/applications/vespermallow.desktop", "./usr/share/icons/hicolor/scalable/apps/vespermallow.svg",
        "./usr/share/icons/hicolor/48x48/apps/vespermallow.png", "./usr/share/icons/hicolor/256x256/apps/vespermallow.png",
        "./usr/share/metainfo/kr.co.vespermallow.Vespermallow.metainfo.xml",
        "./lib/systemd/system/vespermallow-recorder.service", "./lib/systemd/system/vespermallow-recorder@.service",
        "./usr/share/doc/vespermallow/README.md.gz", "./usr/share/doc/vespermallow/copyright",
        "./usr/share/doc/vespermallow/changelog.gz", "./usr/share/man/man1/vespermallow.1.gz",
        "./usr/share/man/man1/vespermallow-recorder.1.gz", "./usr/share/man/man1/vespermallow-setup.1.gz"})
    EXPECT_TRUE(listing.contains(QStringLiteral(" ") + path + "\n")) << path;
  // Programs are executable by everyone; nothing of the build or the tests came along.
  EXPECT_TRUE(listing.contains(QRegularExpression("-rwxr-xr-x [^\\n]* ./usr/bin/vespermallow\\n")));
  // Test executables carry "_tests" in their names, so no such string may appear in the listing.
  EXPECT_FALSE(listing.contains("_tests")) << listing.toStdString();

  const QString entry = FileText("./usr/share/applications/vespermallow.desktop");
  // Newlines on both sides make each match a whole line of the desktop entry.
  EXPECT_TRUE(entry.contains("\nExec=vespermallow\n"));
  EXPECT_TRUE(entry.contains("\nIcon=vespermallow\n"));
  EXPECT_TRUE(entry.contains(QString::fromUtf8("\nName[ko]=베스퍼멜로우 통화 녹음기\n")));
  const QString metainfo = FileText("./usr/share/metainfo/kr.co.vespermallow.Vespermallow.metainfo.xml");
  EXPECT_TRUE(metainfo.contains("<launchable type=\"desktop-id\">vespermallow.desktop</launchable>"));
  EXPECT_TRUE(metainfo.contains(QStringLiteral("<release version=\"%1\"").arg(Field("Version"))));
  EXPECT_TRUE(FileText("./lib/systemd/system/vespermallow-recorder@.service").contains("ExecStart=/usr/bin/vespermallow-recorder"));
  EXPECT_FALSE(listing.contains("./usr/lib/systemd/")) << "units belong in /lib/systemd/system on Debian 12";
}

TEST_F(PackageTest, DependsOnTheLinkedLibrariesAndWhatIsLoadedAtRunTime) {
  const QString depends = Field("Depends");
  // From the programs' shared libraries (dpkg-shlibdeps) ...
  for (const char* package : {"libqt6widgets6", "libqt6charts6", "libfbclient2", "libasound2", "libsndfile1", "libfftw3-double3",
                              "libcurl4", "libsamplerate0", "libstdc++6"})
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|, )%1( |,|$)").arg(QRegularExpression::escape(package)))
                    .match(depends)
                    .hasMatch())
        << package << " missing from: " << depends.toStdString();
  // ... and what is loaded without being linked.
  for (const char* package : {"firebird3.0-server-core", "qt6-qpa-plugins", "qt6-translations-l10n", "fonts-nanum",
                              "libspandsp2"})
    EXPECT_TRUE(depends.contains(package)) << package;
}

// The maintainer scripts are those of dist/debian (maintainer_scripts_test.sh runs them), and the
// Debian changelog's newest entry is this version.
TEST_F(PackageTest, CarriesTheMaintainerScriptsAndAChangelogOfThisVersion) {
  // The source tree comes from the environment. Since RunTool merges stderr, an error from
  // dpkg-deb would also make a script differ from its source.
  const QString source = qEnvironmentVariable("VESPERMALLOW_SOURCE_DIR") + QStringLiteral("/dist/debian/");
  for (const char* script : {"postinst", "prerm", "postrm"}) {
    QFile own(source + QString::fromLatin1(script));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly)) << script;
    EXPECT_EQ(RunTool("dpkg-deb", {"-I", *deb_, script}), QString::fromUtf8(own.readAll())) << script;
  }
  // The recorder service's account is made at installation.
  EXPECT_TRUE(RunTool("dpkg-deb", {"-I", *deb_, "postinst"}).contains("adduser --system"));
  QProcess gunzip;
  // The package path is passed as $0 rather than spliced into the command text, so spaces in it
  // survive the shell.
  gunzip.start("sh", {"-c", "dpkg-deb --fsys-tarfile \"$0\" | tar -xOf - ./usr/share/doc/vespermallow/changelog.gz | gunzip",
                      *deb_});
  ASSERT_TRUE(gunzip.waitForFinished(60000));
  const QString changelog = QString::fromUtf8(gunzip.readAllStandardOutput());
  // The newest changelog entry must head the file as "vespermallow (<Version>) ".
  EXPECT_TRUE(changelog.startsWith(QStringLiteral("vespermallow (%1) ").arg(Field("Version")))) << changelog.toStdString();
}

// No error and no warning (informational tags are allowed).
TEST_F(PackageTest, LintianFindsNoErrorOrWarning) {
  int code = -1;
  const QString version = RunTool("lintian", {"--version"}, &code);
  // The test is skipped unless the version query exits with 0.
  if (code != 0) GTEST_SKIP() << "lintian is not installed";
  // A separate QProcess keeps stdout and stderr apart: only stdout is scanned for tags, and stderr
  // is shown on failure.
  QProcess lintian;
  lintian.start("lintian", {*deb_});
  ASSERT_TRUE(lintian.waitForFinished(300000));
  const QString report = QString::fromUtf8(lintian.readAllStandardOutput());
  EXPECT_EQ(lintian.exitCode(), 0) << report.toStdString() << lintian.readAllStandardError().toStdString();
  // Lines starting with E: or W: are errors and warnings; any other tag is allowed.
  for (const QString& line : report.split('\n', Qt::SkipEmptyParts))
    EXPECT_FALSE(line.startsWith("E:") || line.startsWith("W:")) << line.toStdString();
  // Prints the version and the full report into the test log even when the test passes.
  std::printf("%s%s", qPrintable(version), qPrintable(report));
}

}  // namespace
