#include "config/app_settings.h"
#include "config/ini_file.h"
#include "db/connection_string.h"
#include "db/data_module.h"
#include "db/field_titles.h"
#include "db/query.h"
#include "db/record_id.h"
#include "db_test_util.h"
#include "support/db/test_database.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(DataModule, FirstStartWithoutDatabase) {
  TempAppFolder app;
  AppSettings settings;
  settings.field_titles[0] = "keep";
  {
    TDm dm;  // the constructor's settings load is the first connection attempt
    EXPECT_FALSE(dm.fdbTel.Connected());
    EXPECT_TRUE(QFile::exists(app.File("restruct.rbd")));
    EXPECT_TRUE(dm.app_settings.field_titles[0].empty());
    EXPECT_EQ(dm.app_settings.sound_level_base, 20);  // the INI half loaded regardless
    EXPECT_FALSE(dm.ConnectDatabase());
    dm.LoadSettings(settings);
    EXPECT_EQ(settings.field_titles[0].str(), "keep");
    EXPECT_TRUE(dm.SaveSettings(settings));  // the INI half still saves
    EXPECT_FALSE(dm.RunRestructure());
    EXPECT_TRUE(QFile::exists(app.File("restruct.rbd")));
  }
  // The database arrives; the next start's restructure step connects, disconnects, removes the marker.
  QString output;
  ASSERT_EQ(TestDatabase::RunSetup(app.path(), &output), 0) << output.toStdString();
  TDm dm;
  EXPECT_TRUE(dm.fdbTel.Connected());
  EXPECT_TRUE(dm.RunRestructure(QStringLiteral("restruct.rbd")));
  EXPECT_FALSE(QFile::exists(app.File("restruct.rbd")));
  EXPECT_FALSE(dm.fdbTel.Connected());
  EXPECT_TRUE(dm.RunRestructure());  // nothing to do now
  EXPECT_TRUE(dm.ConnectDatabase());
  EXPECT_TRUE(dm.fdbTel.Connected());
  dm.DisconnectDatabase();
  EXPECT_FALSE(dm.fdbTel.Connected());
}

TEST(DataModule, MarkRestructureEmptiesAnExistingMarker) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  tdb.folder().WriteFile(QStringLiteral("restruct.rbd"), "old contents");
  EXPECT_TRUE(dm.MarkRestructure(QStringLiteral("restruct.rbd")));
  EXPECT_TRUE(tdb.folder().ReadFile(QStringLiteral("restruct.rbd")).isEmpty());
  QDir(tdb.folder().path()).mkdir(QStringLiteral("blocked.rbd"));
  EXPECT_FALSE(dm.MarkRestructure(QStringLiteral("blocked.rbd")));
}

TEST(DataModule, ConnectsToTheFolderNamedInTheSettings) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TempAppFolder elsewhere;  // a second application folder whose settings point at the first database
  IniFile ini(MainSettingsPath());
  ini.WriteString("DATABASE_PATH", "database_address_path",
                  QFile::encodeName(tdb.folder().path() + QStringLiteral("Database/")).toStdString());
  ASSERT_TRUE(ini.Save());
  TDm dm;
  EXPECT_TRUE(dm.fdbTel.Connected());
  EXPECT_EQ(dm.fdbTel.DatabaseName(), QFile::encodeName(tdb.DatabasePath()).toStdString());
  EXPECT_FALSE(QFile::exists(elsewhere.File("restruct.rbd")));
}

// The records every window uses are read as the data module is made, in both ways of opening;
// the windows take them from it.
TEST(DataModule, ReadsTheSettingsRecordsAtTheStart) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  tdb.folder().WriteFile(QStringLiteral("System/vespermallow.ini"),
                         "[PROGRAM_INFO]\r\nhomepage=http://office.test\r\n[USER_INFO]\r\nis_autostart=0\r\n"
                         "backup_days=3\r\n[SECTION_BASE]\r\nsound_level_base=33\r\n");
  tdb.folder().WriteFile(QStringLiteral("System/browse.ini"), "[WEB_LINK]\r\nwww_home=http://home.test\r\n");
  tdb.folder().WriteFile(QStringLiteral("System/version.ini"), "[VERSION]\r\nversion=Ver:03.00\r\n");
  for (const TDm::OpenMode mode : {TDm::kOpenAtOnce, TDm::kOpenInBackground}) {
    TDm dm(mode);
    EXPECT_EQ(dm.office_profile.homepage.str(), "http://office.test") << mode;
    EXPECT_EQ(dm.office_profile.is_autostart, 0) << mode;
    EXPECT_EQ(dm.office_profile.backup_days, 3) << mode;
    EXPECT_EQ(dm.office_profile.update.version.str(), "Ver:03.00") << mode;
    EXPECT_EQ(dm.web_links.www_home.str(), "http://home.test") << mode;
    EXPECT_EQ(dm.app_settings.sound_level_base, 33) << mode;
    EXPECT_TRUE(dm.ConnectDatabase()) << mode;
  }
}

TEST(DataModule, DatabaseNameFromTheLocation) {
  DatabaseLocation local;
  local.database_address_path = "/srv/vm/Database";
  EXPECT_EQ(BuildDatabaseName(local), "/srv/vm/Database/vespermallowdb.fdb");

  struct Case {
    const char* domain;
    const char* folder;
    const char* expected;
  };
  const Case cases[] = {
      {"localhost", "D:\\Data", "127.0.0.1:D:\\Data\\vespermallowdb.fdb"},
      {"192.168.0.7", "/srv/db", "192.168.0.7:/srv/db/vespermallowdb.fdb"},
      {"192.168.0.7/3051", "/srv/db/", "192.168.0.7/3051:/srv/db/vespermallowdb.fdb"},
      {"localhost/3051", "D:\\Data\\", "127.0.0.1/3051:D:\\Data\\vespermallowdb.fdb"},
      {"db.example/x", "/srv", "db.example:/srv/vespermallowdb.fdb"},
  };
  for (const Case& c : cases) {
    DatabaseLocation server;
    server.clientserver_mode = 1;
    server.database_server_domain = c.domain;
    server.databasecs_address_path = c.folder;
    EXPECT_EQ(BuildDatabaseName(server), c.expected) << c.domain;
  }
}

TEST(DataModule, RecordIdFormAndWrap) {
  const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
  EXPECT_EQ(MakeRecordId(1, when), "240309:070503:000001");
  EXPECT_EQ(MakeRecordId(999999, when), "240309:070503:999999");
  EXPECT_EQ(MakeRecordId(1000000, when), "240309:070503:000000");
  EXPECT_EQ(MakeRecordId(1000001, when), "240309:070503:000001");
  EXPECT_EQ(MakeRecordId(1, QDateTime(QDate(2031, 12, 31), QTime(23, 59, 59))), "311231:235959:000001");
  EXPECT_EQ(MakeRecordId(5).size(), 20u);
  EXPECT_EQ(MakeRecordId(12345678901LL, when), "240309:070503:678901");
}

// Every connection draws its sequence from the database: two desks (connections) creating rows in
// the same second never make the same identifier.
TEST(DataModule, RecordIdsFromTwoConnectionsInOneSecondDiffer) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  db::Database other;
  tdb.Attach(other);
  const QDateTime when(QDate(2024, 3, 9), QTime(7, 5, 3));
  std::set<std::string> ids;
  for (int i = 0; i < 3; ++i) {
    ids.insert(NextRecordId(dm.fdbTel, when));
    ids.insert(NextRecordId(other, when));
  }
  EXPECT_EQ(ids.size(), 6u);
  for (const std::string& id : ids) {
    EXPECT_EQ(id.size(), 20u);
    EXPECT_EQ(id.substr(0, 14), "240309:070503:");
  }
  other.Close();
  dm.DisconnectDatabase();
  EXPECT_THROW(NextRecordId(dm.fdbTel, when), db::DbError);  // no connection, no identifier
}

// A database made before the generator existed gets it at the next connection (every desk
// connects; there may be no restructure marker), and keeps its rows.
TEST(DataModule, OlderDatabaseGetsTheGeneratorWhenConnected) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  {
    db::Database old;
    tdb.Attach(old);
    old.ExecuteImmediate("DROP GENERATOR GEN_RECORD_ID");
    old.ExecuteImmediate("INSERT INTO MEMBER (OID, NAME) VALUES ('240309:070503:000001', 'old')");
    EXPECT_THROW(NextRecordId(old), db::DbError);
  }
  ASSERT_FALSE(QFile::exists(tdb.folder().File("restruct.rbd")));
  TDm dm;
  ASSERT_TRUE(dm.fdbTel.Connected());
  EXPECT_EQ(NextRecordId(dm.fdbTel).substr(13), ":000001");
  EXPECT_EQ(NextRecordId(dm.fdbTel).substr(13), ":000002");
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT NAME FROM MEMBER").AsString(), "old");
  // A second desk finding it there adds nothing and draws on.
  dm.DisconnectDatabase();
  ASSERT_TRUE(dm.ConnectDatabase());
  EXPECT_EQ(NextRecordId(dm.fdbTel).substr(13), ":000003");
}

// The program's start: the connection opens on a thread of its own while the window is built. The
// first use waits for it and then does what an opening at once does (the generator an older
// database lacks, the restructure marker when it cannot be opened). This desk's field titles are
// read later, by LoadDeferredFieldTitles; a save before that leaves the database's titles alone.
TEST(DataModule, AnOpeningInTheBackgroundIsFinishedByTheFirstUse) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  {
    db::Database other;
    tdb.Attach(other);
    other.ExecuteImmediate("DELETE FROM FTITLE");
    other.ExecuteImmediate("INSERT INTO FTITLE (FTITLE1) VALUES ('deal')");
    other.ExecuteImmediate("DROP GENERATOR GEN_RECORD_ID");
  }
  TDm dm(TDm::kOpenInBackground);
  EXPECT_EQ(dm.app_settings.sound_level_base, 20);  // the INI half at once
  ASSERT_TRUE(dm.ConnectDatabase());
  EXPECT_FALSE(dm.OpeningInBackground());
  EXPECT_TRUE(dm.app_settings.field_titles[0].empty());
  ASSERT_TRUE(dm.SaveSettings(dm.app_settings));
  dm.LoadDeferredFieldTitles();
  EXPECT_EQ(dm.app_settings.field_titles[0].str(), "deal");
  EXPECT_EQ(NextRecordId(dm.fdbTel).substr(13), ":000001");
  EXPECT_FALSE(QFile::exists(tdb.folder().File("restruct.rbd")));
}

TEST(DataModule, AnOpeningInTheBackgroundWithoutADatabaseLeavesTheRestructureMarker) {
  TempAppFolder app;
  TDm dm(TDm::kOpenInBackground);
  EXPECT_FALSE(dm.ConnectDatabase());
  EXPECT_FALSE(dm.OpeningInBackground());
  EXPECT_TRUE(QFile::exists(app.File("restruct.rbd")));
  EXPECT_TRUE(dm.app_settings.field_titles[0].empty());
  EXPECT_EQ(dm.app_settings.sound_level_base, 20);
}

class FieldTitlesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString(); }
  static void Exec(TDm& dm, const std::string& sql) {
    db::Query q(dm.fdbTel);
    q.SetSQL(sql);
    q.Exec();
  }
  TestDatabase tdb;
};

TEST_F(FieldTitlesTest, OneRowLoadsAndSaves) {
  TDm dm;
  AppSettings settings = dm.app_settings;
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(settings.field_titles[static_cast<std::size_t>(i)].empty());
  settings.field_titles[0] = Cp(u"담당자");
  settings.field_titles[9] = "tenth";
  ASSERT_TRUE(dm.SaveSettings(settings));
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT FTITLE1 FROM FTITLE").AsString(), Cp(u"담당자"));
  AppSettings loaded;
  dm.LoadSettings(loaded);
  EXPECT_EQ(loaded.field_titles[0].str(), Cp(u"담당자"));
  EXPECT_EQ(loaded.field_titles[9].str(), "tenth");
  EXPECT_EQ(loaded.field_titles[1].str(), "");
}

// Two desks on one database: saving the other settings (the Auto box, closing) writes no titles,
// so a desk's old titles never go back over those another desk has just changed.
TEST_F(FieldTitlesTest, OnlyChangedTitlesAreWrittenSoAnotherDesksTitlesStay) {
  TDm first;
  TDm second;
  second.app_settings.field_titles[0] = "second desk";
  ASSERT_TRUE(second.SaveSettings(second.app_settings));
  EXPECT_EQ(ScalarOf(first.fdbTel, "SELECT FTITLE1 FROM FTITLE").AsString(), "second desk");
  first.app_settings.sound_auto_recording = 1;  // the first desk's Auto box, then its close
  ASSERT_TRUE(first.SaveSettings(first.app_settings));
  ASSERT_TRUE(first.SaveSettings(first.app_settings));
  EXPECT_EQ(ScalarOf(first.fdbTel, "SELECT FTITLE1 FROM FTITLE").AsString(), "second desk");
  // The settings dialog's Ok with a changed title writes that title alone.
  first.app_settings.field_titles[1] = "first desk";
  ASSERT_TRUE(first.SaveSettings(first.app_settings));
  EXPECT_EQ(ScalarOf(first.fdbTel, "SELECT FTITLE2 FROM FTITLE").AsString(), "first desk");
  EXPECT_EQ(ScalarOf(first.fdbTel, "SELECT FTITLE1 FROM FTITLE").AsString(), "second desk");
}

TEST_F(FieldTitlesTest, TwoRowsLoadTheFirstAndSaveBoth) {
  TDm dm;
  Exec(dm, "UPDATE FTITLE SET FTITLE1 = 'first'");
  Exec(dm, "INSERT INTO FTITLE (FTITLE1) VALUES ('second')");
  AppSettings s;
  LoadFieldTitles(dm.fdbTel, s);
  EXPECT_EQ(s.field_titles[0].str(), "first");
  s.field_titles[0] = "both";
  SaveFieldTitles(dm.fdbTel, s);
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT COUNT(*) FROM FTITLE WHERE FTITLE1 = 'both'").AsInteger(), 2);
}

TEST_F(FieldTitlesTest, NoRowLoadsEmptyAndSavesNothing) {
  TDm dm;
  Exec(dm, "DELETE FROM FTITLE");
  AppSettings s;
  s.field_titles[2] = "stale";
  LoadFieldTitles(dm.fdbTel, s);
  EXPECT_EQ(s.field_titles[2].str(), "");
  s.field_titles[2] = "new";
  SaveFieldTitles(dm.fdbTel, s);
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT COUNT(*) FROM FTITLE").AsInteger(), 0);
}

TEST_F(FieldTitlesTest, FailedIniSaveSkipsTheDatabaseHalf) {
  TDm dm;
  AppSettings s = dm.app_settings;
  s.field_titles[0] = "never";
  // The settings file cannot be replaced: "System/vespermallow.ini" is a folder.
  QDir(tdb.folder().path()).mkpath(QStringLiteral("System/vespermallow.ini"));
  EXPECT_FALSE(dm.SaveSettings(s));
  EXPECT_EQ(ScalarOf(dm.fdbTel, "SELECT FTITLE1 FROM FTITLE").AsString(), "");
}

TEST(FieldTitles, ColumnTitleRule) {
  AppSettings s;
  s.field_titles[0] = Cp(u"비고1");
  s.field_titles[2] = "";
  EXPECT_EQ(FieldTitleForColumn("BIGO1", "design", s), QStringLiteral("비고1"));
  EXPECT_EQ(FieldTitleForColumn("BIGO3", "design", s), QString(""));  // empty title applied
  EXPECT_FALSE(FieldTitleForColumn("BIGO1", "", s).has_value());      // empty design title: left alone
  EXPECT_FALSE(FieldTitleForColumn("bigo1", "design", s).has_value());
  EXPECT_FALSE(FieldTitleForColumn("NAME", "design", s).has_value());
  EXPECT_FALSE(FieldTitleForColumn("", "design", s).has_value());
}

}  // namespace
