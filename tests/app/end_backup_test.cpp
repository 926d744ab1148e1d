// The backup at the end of the program: made when backup_days have passed, by Firebird's own
// backup, into Backup/ of the application folder; restored with gbak it gives the same call rows.

#include "config/date_time.h"
#include "db/scheduled_backup.h"
#include "main_window_fixture.h"
#include "support/db/backup_check.h"

#include <QDir>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Fixture that fills the call table, lists the backups and leaves the window through its exit
// button. Both tests that make a backup end the program through Exit, since the end backup runs as
// the window closes.
class EndBackupTest : public MainWindowFixture {
 protected:
  // Varied rows make the backup and restore comparison meaningful. Direction alternates, and name,
  // number and file name carry the index. The memo length is i * 37 % 3000, so i = 100 gives 700
  // characters. counter_ is shared with the fixture's AddCalls, so record ids stay distinct across
  // calls. The "WHERE 1 = 0" filter opens an empty dataset that is used only for appending.
  void AddVariedCalls(int count) {
    db::DataSet ds(dm_->fdbTel);
    ApplyTableStatements(ds, CallTableStatements(), "WHERE 1 = 0");
    ds.Open();
    for (int i = 0; i < count; ++i) {
      ds.Append();
      ds.FieldByName("OID").SetAsString(MakeRecordId(++counter_));
      ds.FieldByName("INOUT").SetAsString(Cp(i % 2 ? "수신" : "발신"));
      ds.FieldByName("NAME").SetAsString(Cp("홍길동") + std::to_string(i));
      ds.FieldByName("TELNO").SetAsString("02)555-" + std::to_string(1000 + i));
      ds.FieldByName("MEMO1").SetAsString(std::string(static_cast<std::size_t>(i * 37 % 3000), 'm'));
      ds.FieldByName("RECFILE").SetAsString("take_" + std::to_string(i) + ".wav");
      ds.Post();
    }
  }
  // Only *.fbk files count, so notes.txt is left out. Sorting by name puts the oldest first,
  // because each name embeds its date and time.
  QStringList Backups() const {
    return QDir(tdb_.folder().File("Backup")).entryList({"*.fbk"}, QDir::Files, QDir::Name);
  }
  // The Ok answer is queued before the click so that the exit confirmation is accepted. The window
  // must be hidden afterwards, or the exit was refused.
  void Exit(TfrmVespermallow& window) {
    message_box::QueueAnswer(QMessageBox::Ok);
    window.mmbExitClick();
    ASSERT_FALSE(window.isVisible());
  }
};

TEST_F(EndBackupTest, ADueBackupIsMadeAtTheEndAndRestoresToTheSameRows) {
  // The end backup is on and three backups are kept. Three old backups plus one new one is four,
  // so one old backup must go.
  tdb_.folder().WriteFile("System/vespermallow.ini",
                          "[USER_INFO]\r\nis_end_autobackup=1\r\nbackup_days=7\r\nbackup_lastdate=2026-01-01\r\nbackup_keep=3\r\n");
  // Older backups beyond the number kept go; other files in the folder stay.
  for (const char* old : {"vespermallowdb-20250101-000000.fbk", "vespermallowdb-20250102-000000.fbk",
                          "vespermallowdb-20250103-000000.fbk", "notes.txt"})
    tdb_.folder().WriteFile(QStringLiteral("Backup/") + old, "old");
  AddVariedCalls(300);
  const CallRowsDigest before = DigestCallRows(dm_->fdbTel);
  ASSERT_EQ(before.count, 300);

  ReadSettingsFiles();
  auto window = MakeWindow();
  ShowAndWait(*window);
  Exit(*window);

  const QStringList backups = Backups();
  // The oldest old backup (20250101) is removed. The two newer old ones and the new backup remain.
  ASSERT_EQ(backups.size(), 3) << backups.join(' ').toStdString();
  EXPECT_EQ(backups.first(), "vespermallowdb-20250102-000000.fbk");
  EXPECT_TRUE(QFile::exists(tdb_.folder().File("Backup/notes.txt")));
  // A made backup moves backup_lastdate to today.
  EXPECT_EQ(Settings().ReadString("USER_INFO", "backup_lastdate", ""), FormatDate(QDateTime::currentDateTime()).toStdString());

  QTemporaryDir restored;
  QString output;
  const QString target = restored.filePath("restored.fdb");
  // In name order the new backup is last, because its name has the current date.
  ASSERT_TRUE(RestoreWithGbak(tdb_.folder().File("Backup/" + backups.last()), target, &output)) << output.toStdString();
  db::Database copy;
  copy.SetDatabaseName(QFile::encodeName(target).toStdString());
  copy.Open();
  EXPECT_EQ(DigestCallRows(copy), before);
}

TEST_F(EndBackupTest, NoBackupBeforeItsDaysHavePassedOrWhenTurnedOff) {
  const QString today = FormatDate(QDateTime::currentDateTime());
  const QString six_days_ago = FormatDate(QDateTime::currentDateTime().addDays(-6));
  // Six days against seven have not passed. is_end_autobackup=0 turns the backup off even when the
  // last date is old.
  for (const QString& ini : {QStringLiteral("[USER_INFO]\r\nbackup_days=7\r\nbackup_lastdate=%1\r\n").arg(six_days_ago),
                             QStringLiteral("[USER_INFO]\r\nis_end_autobackup=0\r\nbackup_lastdate=2000-01-01\r\n"),
                             QStringLiteral("[USER_INFO]\r\n")}) {  // no date yet: today's
    tdb_.folder().WriteFile("System/vespermallow.ini", ini.toLatin1());
    ReadSettingsFiles();
    auto window = MakeWindow();
    ShowAndWait(*window);
    Exit(*window);
    EXPECT_TRUE(Backups().isEmpty()) << ini.toStdString();
  }
}

// The end backup fails (its folder is a file): the window is gone by then, so the next start
// shows it in the state line, as a screen reader reads it, until a backup is made.
TEST_F(EndBackupTest, AFailedEndBackupIsShownAtTheNextStartUntilOneIsMade) {
  // The state line is read through the label's accessible name, the text a screen reader gets.
  const auto state_line = [](TfrmVespermallow& window) {
    return window.findChild<QLabel*>(QStringLiteral("labRecorderState"))->accessibleName();
  };
  // A plain file named Backup makes the end backup fail.
  ASSERT_TRUE(QDir(tdb_.folder().File("Backup")).removeRecursively());
  tdb_.folder().WriteFile("Backup", "not a folder");
  tdb_.folder().WriteFile("System/vespermallow.ini", "[USER_INFO]\r\nbackup_days=1\r\nbackup_lastdate=2026-01-01\r\n");
  ReadSettingsFiles();
  {
    auto window = MakeWindow();
    ShowAndWait(*window);
    // At this first start no failure has been recorded yet.
    EXPECT_FALSE(state_line(*window).contains(QStringLiteral("백업"))) << state_line(*window).toStdString();
    message_box::QueueAnswer(QMessageBox::Ok);  // the failure's own message
    Exit(*window);
  }
  ReadSettingsFiles();
  {
    auto window = MakeWindow();
    ShowAndWait(*window);
    const QString line = state_line(*window);
    EXPECT_TRUE(line.startsWith(QStringLiteral("녹음기 상태: "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral("마지막 백업 실패 ("))) << line.toStdString();
    // Without the blocking file, the backup on this exit can be made.
    ASSERT_TRUE(QFile::remove(tdb_.folder().File("Backup")));
    Exit(*window);
  }
  ASSERT_EQ(Backups().size(), 1);
  ReadSettingsFiles();
  auto window = MakeWindow();
  ShowAndWait(*window);
  // A successful backup clears the failure note from the state line.
  EXPECT_FALSE(state_line(*window).contains(QStringLiteral("백업"))) << state_line(*window).toStdString();
  // The other keys of the section are kept.
  EXPECT_EQ(dm_->office_profile.backup_days, 1);
  Exit(*window);
}

// Traced with today 2026-12-16: 12-09 is seven days back, so the backup is due, and 12-10 is six,
// so it is not. With zero days the backup is due on the same day. With one day it is not due on
// the same day. A disabled backup is never due. An empty or unreadable last date is due. Negative
// days act like zero.
TEST(BackupSchedule, DueWhenItsDaysHavePassed) {
  const QDate today(2026, 12, 16);
  const struct {
    int enabled, days;
    const char* last;
    bool due;
  } cases[] = {
      {1, 7, "2026-12-09", true},  {1, 7, "2026-12-10", false}, {1, 0, "2026-12-16", true},
      {1, 1, "2026-12-16", false}, {0, 7, "2000-01-01", false}, {1, 7, "", true},
      {1, 7, "junk", true},        {1, -3, "2026-12-16", true},
  };
  for (const auto& c : cases) {
    OfficeProfile profile;
    profile.is_end_autobackup = c.enabled;
    profile.backup_days = c.days;
    profile.backup_lastdate = c.last;
    EXPECT_EQ(db::BackupDue(profile, today), c.due) << c.enabled << " " << c.days << " " << c.last;
  }
}

}  // namespace
