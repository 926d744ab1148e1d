// The user's autostart entry follows the office profile's is_autostart: written at the first show
// when it is on, removed when the user turns it off, written again when it is turned back on.

#include "config/autostart_entry.h"
#include "main_window_fixture.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace {

class AutostartTest : public MainWindowFixture {
 protected:
  void SetUp() override {
    MainWindowFixture::SetUp();
    ASSERT_TRUE(config_.isValid());
    qputenv("XDG_CONFIG_HOME", config_.path().toLocal8Bit());
  }
  void TearDown() override { qunsetenv("XDG_CONFIG_HOME"); }

  QString EntryPath() const { return config_.path() + "/autostart/vespermallow.desktop"; }
  QString EntryValue(const QString& key) const {
    QSettings entry(EntryPath(), QSettings::IniFormat);
    return entry.value("Desktop Entry/" + key).toString();
  }

  QTemporaryDir config_;
};

TEST_F(AutostartTest, TheEntryIsWrittenAndRemovedWithTheSetting) {
  tdb_.folder().WriteFile("System/vespermallow.ini", "[USER_INFO]\r\nis_autostart=1\r\n");
  ReadSettingsFiles();
  auto window = MakeWindow();
  window->SyncAutostart = KeepAutostartEntry;
  ShowAndWait(*window);
  ASSERT_EQ(autostart::EntryPath(), EntryPath());
  ASSERT_TRUE(QFile::exists(EntryPath()));
  EXPECT_EQ(EntryValue("Type"), "Application");
  EXPECT_TRUE(EntryValue("Exec").contains(QCoreApplication::applicationFilePath())) << EntryValue("Exec").toStdString();

  window->SetAutostart(0);
  EXPECT_FALSE(QFile::exists(EntryPath()));
  EXPECT_EQ(Settings().ReadInteger("USER_INFO", "is_autostart", -1), 0);

  window->SetAutostart(1);
  EXPECT_TRUE(QFile::exists(EntryPath()));
  EXPECT_EQ(Settings().ReadInteger("USER_INFO", "is_autostart", -1), 1);
}

TEST_F(AutostartTest, AProfileWithAutostartOffRemovesAnEntryLeftBehind) {
  tdb_.folder().WriteFile("System/vespermallow.ini", "[USER_INFO]\r\nis_autostart=0\r\n");
  ASSERT_TRUE(autostart::Sync(true, {"/opt/old/vespermallow"}));
  ASSERT_TRUE(QFile::exists(EntryPath()));
  ReadSettingsFiles();
  auto window = MakeWindow();
  window->SyncAutostart = KeepAutostartEntry;
  ShowAndWait(*window);
  EXPECT_FALSE(QFile::exists(EntryPath()));
}

// Every start checks the entry: one that is already right is not written again (a write and a
// flush to disk while the window comes up); one that differs is replaced.
TEST_F(AutostartTest, AnEntryThatIsAlreadyRightIsNotRewritten) {
  const auto inode = [this] {
    struct stat st {};
    return ::stat(QFile::encodeName(EntryPath()).constData(), &st) == 0 ? st.st_ino : ino_t{0};
  };
  ASSERT_TRUE(autostart::Sync(true, {"/opt/v/vespermallow"}));
  const ino_t written = inode();
  ASSERT_NE(written, ino_t{0});
  ASSERT_TRUE(autostart::Sync(true, {"/opt/v/vespermallow"}));
  EXPECT_EQ(inode(), written);
  ASSERT_TRUE(autostart::Sync(true, {"/opt/w/vespermallow"}));
  EXPECT_EQ(EntryValue("Exec"), "/opt/w/vespermallow");
}

// The entry's Exec value keeps each argument whole (blanks, quotes, dollars, percent signs).
TEST(AutostartEntry, ExecLineQuotesLikeTheDesktopEntrySpecification) {
  const struct {
    QStringList command;
    const char* exec;
  } cases[] = {
      {{"vespermallow"}, "vespermallow"},
      {{"env", "VESPERMALLOW_HOME=/home/a/My Calls", "/opt/v/vespermallow"},
       "env \"VESPERMALLOW_HOME=/home/a/My Calls\" /opt/v/vespermallow"},
      {{"/opt/$x/\"q\"/100%"}, "\"/opt/\\\\$x/\\\\\"q\\\\\"/100%%\""},
  };
  for (const auto& c : cases) EXPECT_EQ(autostart::ExecLine(c.command), QString::fromUtf8(c.exec));
  EXPECT_EQ(autostart::ProgramCommand("/usr/bin/vespermallow", {}), QStringList{"vespermallow"});
  EXPECT_EQ(autostart::ProgramCommand("/opt/v/vespermallow", "/srv/office"),
            (QStringList{"env", "VESPERMALLOW_HOME=/srv/office", "/opt/v/vespermallow"}));
}

}  // namespace
