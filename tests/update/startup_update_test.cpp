/*
 * Runs StartupUpdate against a local FTP test server and fake companion programs. The tests check
 * the order of the update question and the notice viewer, what is written back to the INI files,
 * and that the steps block neither the caller nor the program's end. SetUp gives each test an
 * application folder with both fakes and the INI files. Serve publishes version and notice files
 * and loads the records, and Run waits for the outcome carried by the finished signal.
 */
#include "config/date_time.h"
#include "config/ini_file.h"
#include "config/office_profile.h"
#include "config/app_settings.h"
#include "update/startup_update.h"
#include "update_test_support.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// This is the FTP account written into version.ini and required by the test server.
const QString kUser = QStringLiteral("office7");
const QString kPassword = QStringLiteral("pw-7");
const QString kNoticePage = QStringLiteral("https://notices.example/etc_html/notice/vespermallow/notice.html");

// Answers the update question and notes what the user would have seen.
class ScriptedQuestion : public UpdateQuestion {
 public:
  // Each box is counted and recorded instead of shown; caption holds whichever box came last.
  ScriptedQuestion(const TempAppFolder& app, bool answer) : app_(app), answer_(answer) {}
  bool AskOkCancel(const QString& box_caption, const QString& box_text) override {
    ++asked;
    caption = box_caption;
    text = box_text;
    // This records whether the viewer's args file already existed at the question. False shows
    // that the question comes before the notice.
    notice_viewer_started_before = QFileInfo::exists(app_.File(QStringLiteral("Pagelet.exe.args")));
    return answer_;
  }
  void Inform(const QString& box_caption, const QString& box_text) override {
    ++informed;
    caption = box_caption;
    information = box_text;
  }
  int asked = 0;
  int informed = 0;
  QString information;
  QString caption;
  QString text;
  bool notice_viewer_started_before = false;

 private:
  const TempAppFolder& app_;
  bool answer_;
};

class StartupSteps : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(InstallCompanion(app_, QStringLiteral("Pagelet.exe")));
    ASSERT_TRUE(InstallCompanion(app_, QStringLiteral("Renewer.exe")));
    // A last notice check one day ago means a notice stamped an hour ago counts as new and one
    // three days old does not.
    app_.WriteFile(QStringLiteral("System/browse.ini"), "[WEB_LINK]\r\nwww_notice=" + kNoticePage.toLatin1() + "\r\n");
    app_.WriteFile(QStringLiteral("System/vespermallow.ini"),
                   "[USER_INFO]\r\nnotice_lastcheckdate=" + FormatCompactMinute(now_.addDays(-1)).toLatin1() +
                       "\r\nupgrade_lastcheckdate=2020-01-01\r\n");
  }

  // Serves `files`, points version.ini at the server and loads the records as the program does.
  void Serve(const QStringList& files) {
    for (const QString& f : files) server_.AddFile(f);
    ASSERT_TRUE(server_.Start()) << server_.error().toStdString();
    // version.ini must name the server's port, which is known only after Start, before Load reads
    // the profile.
    WriteVersionIni(app_, QStringLiteral("127.0.0.1"), server_.port(), kUser, kPassword);
    Load();
  }
  void Load() {
    LoadOfficeProfile(profile_);
    LoadWebLinks(links_);
  }
  // The steps as the window runs them, waited for to their end.
  StartupUpdateOutcome Run(UpdateQuestion& question, const OnlineProbe& is_online) {
    StartupUpdate steps(profile_, links_, question);
    steps.SetOnlineProbe(is_online);
    QSignalSpy finished(&steps, &StartupUpdate::finished);
    steps.Start();
    // finished may already have been emitted during Start, and QSignalSpy::wait only waits for a
    // new emission, so the spy is checked first. On a timeout a default outcome is returned after
    // the failure is added.
    if (finished.isEmpty() && !finished.wait(15000)) {
      ADD_FAILURE() << "the steps did not finish";
      return {};
    }
    return finished.at(0).at(0).value<StartupUpdateOutcome>();
  }
  std::string StoredCheckDate() const {
    return IniFile(MainSettingsPath()).ReadString("USER_INFO", "upgrade_lastcheckdate", "");
  }

  // now_ is declared before hour_ago_ so it is initialised first; hour_ago_ is computed from it.
  QDateTime now_ = QDateTime::currentDateTime();
  QString hour_ago_ = FormatCompactMinute(now_.addSecs(-3600));
  TempAppFolder app_;
  FtpTestServer server_{kUser, kPassword};
  OfficeProfile profile_;
  WebLinks links_;
};

const OnlineProbe kOnline = [] { return true; };
const OnlineProbe kOffline = [] { return false; };

TEST_F(StartupSteps, QuestionFirstThenNoticeWhateverTheAnswer) {
  Serve({QStringLiteral("last_0100201508011"), QStringLiteral("notice_") + hour_ago_});
  QDir::setCurrent(QDir::tempPath());  // the steps enter the application folder themselves
  for (const bool answer : {false, true}) {
    SCOPED_TRACE(answer ? "OK" : "Cancel");
    // The previous round's args files are removed, or WaitForCompanion would find them and the OK
    // round could pass without a new start.
    QFile::remove(app_.File(QStringLiteral("Pagelet.exe.args")));
    QFile::remove(app_.File(QStringLiteral("Renewer.exe.args")));
    // The reset is needed because a declined version is not asked about again (see
    // AVersionDeclinedIsNotAskedAgain).
    ASSERT_TRUE(RememberOfferedVersion(""));  // asked afresh each round
    ScriptedQuestion question(app_, answer);
    const StartupUpdateOutcome out = Run(question, kOnline);

    EXPECT_EQ(out.check.code, kNewVersionAndNotice) << out.check.error;
    EXPECT_EQ(question.asked, 1);
    EXPECT_FALSE(question.notice_viewer_started_before);
    EXPECT_EQ(question.caption, QStringLiteral("확인"));
    EXPECT_EQ(question.text, QStringLiteral("새로운 버젼이 확인 되었습니다.\n새로운 버젼으로 업그레이드 하시겠습니까 ? "));
    EXPECT_EQ(out.acted.terminate, answer);

    const auto notice = WaitForCompanion(app_, QStringLiteral("Pagelet.exe"));
    ASSERT_TRUE(notice);
    // The viewer gets a single argument: the notice URL and the new notice's stamp, joined by a
    // space.
    EXPECT_EQ(notice->arguments, QStringList{QStringLiteral("url:") + kNoticePage + QStringLiteral(" newnotice:") + hour_ago_});
    EXPECT_EQ(QDir(notice->working_directory).canonicalPath(), QDir(app_.path()).canonicalPath());

    // With Cancel the updater must not start, so only a short wait is spent confirming that it did
    // not.
    const auto updater = WaitForCompanion(app_, QStringLiteral("Renewer.exe"), answer ? 5000 : 300);
    ASSERT_EQ(updater.has_value(), answer);
    if (updater) {
      EXPECT_TRUE(updater->arguments.isEmpty());
      EXPECT_EQ(QDir(updater->working_directory).canonicalPath(), QDir(app_.path()).canonicalPath());
    }
  }
}

// Without an updater nothing could take the program's place: the user is told how to update with
// the package, once for each version offered, and the program goes on.
TEST_F(StartupSteps, WithoutAnUpdaterThePackageIsNamedOnceAndTheProgramGoesOn) {
  // With no updater to hand over to, Inform is used instead of AskOkCancel.
  QFile::remove(app_.File(QStringLiteral("Renewer.exe")));
  Serve({QStringLiteral("last_0100201508011")});
  // This value is saved to show that remembering the offered version rewrites no other key of
  // USER_INFO.
  const std::string notice_date = IniFile(MainSettingsPath()).ReadString("USER_INFO", "notice_lastcheckdate", "");
  ScriptedQuestion question(app_, true);
  const StartupUpdateOutcome out = Run(question, kOnline);
  EXPECT_EQ(out.check.code, kNewVersion) << out.check.error;
  EXPECT_EQ(question.asked, 0);
  EXPECT_EQ(question.informed, 1);
  EXPECT_TRUE(out.acted.told_package);
  EXPECT_TRUE(question.information.contains(QStringLiteral("0100201508011")));
  EXPECT_TRUE(question.information.contains(QStringLiteral("apt-get install ./vespermallow_")));
  EXPECT_FALSE(out.acted.terminate);
  EXPECT_EQ(out.acted.updater_pid, 0);
  EXPECT_EQ(out.acted.notice_viewer_pid, 0);
  EXPECT_EQ(RememberedOfferedVersion(), "0100201508011");
  // The other keys of the section are left as they were.
  EXPECT_EQ(IniFile(MainSettingsPath()).ReadString("USER_INFO", "notice_lastcheckdate", ""), notice_date);

  // The next start: the same version is not offered again.
  Load();
  // The same question object keeps counting across runs, so informed staying at 1 shows the
  // version was not named again.
  const StartupUpdateOutcome again = Run(question, kOnline);
  EXPECT_EQ(again.check.code, kNewVersion);
  EXPECT_EQ(question.informed, 1);
  EXPECT_FALSE(again.acted.told_package);
  EXPECT_FALSE(again.acted.terminate);

  // A newer one is.
  server_.AddFile(QStringLiteral("last_0100201508012"));
  // The new file is served without another Load and is offered, replacing the remembered version.
  const StartupUpdateOutcome newer = Run(question, kOnline);
  EXPECT_EQ(question.informed, 2);
  EXPECT_TRUE(question.information.contains(QStringLiteral("0100201508012")));
  EXPECT_FALSE(newer.acted.terminate);
  EXPECT_EQ(RememberedOfferedVersion(), "0100201508012");
}

// An updater that is there but cannot be started does not end the program either.
TEST_F(StartupSteps, AnUpdaterThatDoesNotStartLeavesTheProgramRunning) {
  // The file carries the execute permission but cannot run, because its interpreter does not
  // exist.
  app_.WriteFile(QStringLiteral("Renewer.exe"), "#!/nonexistent/interpreter\n");
  ASSERT_TRUE(QFile::setPermissions(app_.File(QStringLiteral("Renewer.exe")),
                                    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
  Serve({QStringLiteral("last_0100201508011")});
  ScriptedQuestion question(app_, true);
  const StartupUpdateOutcome out = Run(question, kOnline);
  EXPECT_EQ(question.asked, 1);
  // The answer was accepted, but the updater pid stays 0, so the program goes on and the package
  // message is shown instead.
  EXPECT_TRUE(out.acted.accepted);
  EXPECT_EQ(out.acted.updater_pid, 0);
  EXPECT_FALSE(out.acted.terminate);
  EXPECT_TRUE(out.acted.told_package);
  EXPECT_EQ(question.informed, 1);
}

// A version the user was asked about once, and said Cancel to, is not asked about at every start.
TEST_F(StartupSteps, AVersionDeclinedIsNotAskedAgain) {
  Serve({QStringLiteral("last_0100201508011")});
  ScriptedQuestion question(app_, false);
  EXPECT_FALSE(Run(question, kOnline).acted.terminate);
  EXPECT_EQ(question.asked, 1);
  Load();
  // After Load the second run neither asks nor informs, and no updater start appears within 300
  // ms.
  EXPECT_FALSE(Run(question, kOnline).acted.terminate);
  EXPECT_EQ(question.asked, 1);
  EXPECT_EQ(question.informed, 0);
  EXPECT_FALSE(WaitForCompanion(app_, QStringLiteral("Renewer.exe"), 300));
}

TEST_F(StartupSteps, ReadmeOpensInTheViewerWhenItExists) {
  Load();
  ScriptedQuestion question(app_, false);
  // Offline and without a readme file, no viewer is started.
  EXPECT_EQ(Run(question, kOffline).readme_pid, 0);
  EXPECT_FALSE(WaitForCompanion(app_, QStringLiteral("Pagelet.exe"), 300));

  app_.WriteFile(QStringLiteral("System/readme_register.htm"), "<html></html>");
  // The viewer must still start in the application folder, with the readme's absolute path as its
  // only argument.
  QDir::setCurrent(QDir::tempPath());
  EXPECT_GT(Run(question, kOffline).readme_pid, 0);
  const auto readme = WaitForCompanion(app_, QStringLiteral("Pagelet.exe"));
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->arguments, QStringList{app_.File(QStringLiteral("System/readme_register.htm"))});
  EXPECT_EQ(QDir(readme->working_directory).canonicalPath(), QDir(app_.path()).canonicalPath());
  EXPECT_EQ(question.asked, 0);
}

TEST_F(StartupSteps, OfflineSkipsTheCheckAndStillStampsTheDate) {
  Serve({QStringLiteral("last_0100201508011"), QStringLiteral("notice_") + hour_ago_});
  ScriptedQuestion question(app_, true);
  // Files are served, so the missing question and notice come from the offline probe alone.
  const StartupUpdateOutcome out = Run(question, kOffline);
  EXPECT_FALSE(out.checked);
  EXPECT_EQ(question.asked, 0);
  EXPECT_FALSE(WaitForCompanion(app_, QStringLiteral("Pagelet.exe"), 300));
  EXPECT_TRUE(out.stamped);
  // The stamp is today's date in FormatDate's form, both in the file and in the in-memory profile.
  EXPECT_EQ(StoredCheckDate(), FormatDate(QDateTime::currentDateTime()).toStdString());
  EXPECT_EQ(profile_.upgrade_lastcheckdate.str(), StoredCheckDate());
}

TEST_F(StartupSteps, NothingNewAsksNothingAndStampsTheDate) {
  // The test expects this version to count as nothing new, and the notice is older than the last
  // notice check a day ago.
  Serve({QStringLiteral("last_0100201508010"), QStringLiteral("notice_") + FormatCompactMinute(now_.addDays(-3))});
  ScriptedQuestion question(app_, true);
  const StartupUpdateOutcome out = Run(question, kOnline);
  EXPECT_TRUE(out.checked);
  EXPECT_EQ(out.check.code, kNothingNew);
  EXPECT_EQ(question.asked, 0);
  EXPECT_FALSE(WaitForCompanion(app_, QStringLiteral("Pagelet.exe"), 300));
  EXPECT_EQ(StoredCheckDate(), FormatDate(QDateTime::currentDateTime()).toStdString());
}

TEST_F(StartupSteps, InTheBackgroundTheCallerIsNotHeld) {
  // A server that takes the connection and never answers: Start() returns at once, the event loop
  // keeps running, and the outcome arrives once the check has given up.
  SilentListener silent;
  WriteVersionIni(app_, QStringLiteral("127.0.0.1"), silent.port(), kUser, kPassword);
  Load();
  ScriptedQuestion question(app_, true);
  StartupUpdate steps(profile_, links_, question);
  steps.SetOnlineProbe(kOnline);
  QSignalSpy finished(&steps, &StartupUpdate::finished);
  QElapsedTimer timer;
  timer.start();
  steps.Start();
  EXPECT_LT(timer.elapsed(), 1000);
  // The date is already stamped when Start returns, while the check still waits for the silent
  // server.
  EXPECT_EQ(StoredCheckDate(), FormatDate(QDateTime::currentDateTime()).toStdString());
  // The check may take up to 15 s to give up; it then reports nothing new rather than an error.
  ASSERT_TRUE(finished.wait(15000));
  const auto out = finished.at(0).at(0).value<StartupUpdateOutcome>();
  EXPECT_TRUE(out.checked);
  EXPECT_EQ(out.check.code, kNothingNew);
  EXPECT_FALSE(out.acted.terminate);
}

TEST_F(StartupSteps, EndingWhileTheCheckRunsDoesNotWaitForIt) {
  // The program ends (the window and its steps are destroyed) while the server has not answered.
  SilentListener silent;
  WriteVersionIni(app_, QStringLiteral("127.0.0.1"), silent.port(), kUser, kPassword);
  Load();
  ScriptedQuestion question(app_, true);
  QElapsedTimer timer;
  {
    StartupUpdate steps(profile_, links_, question);
    steps.SetOnlineProbe(kOnline);
    steps.Start();
    QTest::qWait(200);  // the check is waiting for the greeting
    // The timer starts just before the scope ends, so it measures only the destruction of the
    // steps.
    timer.start();
  }
  // The steps must be destroyed in under a second with the check pending, and the question is
  // never asked.
  EXPECT_LT(timer.elapsed(), 1000);
  EXPECT_EQ(question.asked, 0);
}

TEST_F(StartupSteps, InTheBackgroundTheAnswerIsActedOn) {
  // Here the notice is listed before the version file, and the outcome matches the first test.
  Serve({QStringLiteral("notice_") + hour_ago_, QStringLiteral("last_0100201508011")});
  ScriptedQuestion question(app_, true);
  StartupUpdate steps(profile_, links_, question);
  steps.SetOnlineProbe(kOnline);
  QSignalSpy finished(&steps, &StartupUpdate::finished);
  steps.Start();
  ASSERT_TRUE(finished.wait(15000));
  const auto out = finished.at(0).at(0).value<StartupUpdateOutcome>();
  EXPECT_EQ(out.check.code, kNewVersionAndNotice);
  EXPECT_TRUE(out.acted.terminate);
  EXPECT_EQ(question.asked, 1);
  // Both the updater and the notice viewer are started when the answer is OK.
  EXPECT_TRUE(WaitForCompanion(app_, QStringLiteral("Renewer.exe")));
  const auto notice = WaitForCompanion(app_, QStringLiteral("Pagelet.exe"));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->arguments.value(0), QStringLiteral("url:") + kNoticePage + QStringLiteral(" newnotice:") + hour_ago_);

  // Offline: no check, and the outcome still arrives from the event loop.
  StartupUpdate offline(profile_, links_, question);
  offline.SetOnlineProbe(kOffline);
  QSignalSpy offline_finished(&offline, &StartupUpdate::finished);
  offline.Start();
  ASSERT_TRUE(offline_finished.wait(5000));
  EXPECT_FALSE(offline_finished.at(0).at(0).value<StartupUpdateOutcome>().checked);
}

}  // namespace
