/*
 * Tests the loading and saving of the office profile, the update source and the web links, each
 * profile test inside its own TempAppFolder. Load calls fill a plain struct with defaults, or with
 * what the file holds. SaveOfficeProfile writes the user section back through IniFile. It
 * scrambles the password and leaves the keys it does not write as the file had them. The date
 * helpers behind the profile's check dates are tested last.
 */
#include "config/date_time.h"
#include "config/ini_file.h"
#include "config/office_profile.h"
#include "support/temp_app_folder.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// Casts to unsigned char first, because std::isalnum on a negative char value is undefined, and
// bytes above 0x7F are negative where char is signed.
bool IsLetterOrDigit(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

TEST(OfficeProfile, DefaultsOfAMissingFile) {
  TempAppFolder app;
  // Taken before loading, so the defaults computed from the current time can be matched against
  // it.
  const QDateTime before = QDateTime::currentDateTime();
  OfficeProfile p;
  LoadOfficeProfile(p);
  EXPECT_EQ(p.user_id.str(), "admin");
  EXPECT_EQ(p.is_autostart, 1);
  EXPECT_EQ(p.backup_days, 7);
  EXPECT_EQ(p.FONT_SIZE, 9);
  EXPECT_EQ(p.FONT_NAME.text(), QString::fromUtf8("굴림"));
  EXPECT_FALSE(p.homepage.empty());
  EXPECT_EQ(p.update.version.str(), "Ver:01.00_2015/08/01:0");
  EXPECT_EQ(p.update.port.str(), "2002");
  EXPECT_TRUE(p.update.userid.empty());
  EXPECT_TRUE(p.update.userpwd.empty());
  // The upgrade check date defaults to today, in FormatDate's form.
  EXPECT_EQ(p.upgrade_lastcheckdate.str(), FormatDate(before).toStdString());
  // Ten days before now, to the minute (the minute may turn while the test runs).
  const QString notice = p.notice_lastcheckdate.text();
  EXPECT_TRUE(notice == FormatCompactMinute(DaysBefore(before, 10)) ||
              notice == FormatCompactMinute(DaysBefore(QDateTime::currentDateTime(), 10)))
      << notice.toStdString();
}

TEST(OfficeProfile, PasswordIsScrambledInTheFileAndRoundTrips) {
  TempAppFolder app;
  OfficeProfile p;
  LoadOfficeProfile(p);
  p.user_pwd = "secret12";
  ASSERT_TRUE(SaveOfficeProfile(p));
  // Read through IniFile directly, to see the bytes as stored rather than the loaded value.
  const std::string stored = IniFile(app.File("System/vespermallow.ini")).ReadString("USER_INFO", "user_pwd", "");
  ASSERT_EQ(stored.size(), 8u);
  EXPECT_NE(stored, "secret12");
  // The first stored byte is neither a letter nor a digit, and every byte has its high bit set;
  // eight characters stay eight bytes.
  EXPECT_FALSE(IsLetterOrDigit(stored[0]));
  for (char c : stored) EXPECT_TRUE(static_cast<unsigned char>(c) & 0x80);
  OfficeProfile back;
  LoadOfficeProfile(back);
  EXPECT_EQ(back.user_pwd.str(), "secret12");
}

TEST(OfficeProfile, PlainPasswordIsLoadedAsItIsAndWrittenBackScrambled) {
  TempAppFolder app;
  app.WriteFile("System/vespermallow.ini", "[USER_INFO]\r\nuser_pwd=1234abc\r\n");
  OfficeProfile p;
  LoadOfficeProfile(p);
  // A password not in the scrambled form is loaded as plain text.
  EXPECT_EQ(p.user_pwd.str(), "1234abc");
  ASSERT_TRUE(SaveOfficeProfile(p));
  // Saving writes ScramblePassword of the plain text, the same form the previous test reads back.
  EXPECT_EQ(IniFile(app.File("System/vespermallow.ini")).ReadString("USER_INFO", "user_pwd", ""),
            ScramblePassword("1234abc"));
}

TEST(OfficeProfile, SaveWritesItsKeysInOrderAndLeavesProgramInfoAlone) {
  TempAppFolder app;
  app.WriteFile("System/vespermallow.ini",
                "[PROGRAM_INFO]\r\nhomepage=http://example.test\r\n"
                "[USER_INFO]\r\nname=someone\r\nseek_today_lastdate=2020-01-01\r\noffice=\xC7\xD1\xB1\xDB\r\n"
                "is_excel_export_mode=1\r\nnotice_lastcheckdate=202001010000\r\n");
  OfficeProfile p;
  LoadOfficeProfile(p);
  EXPECT_EQ(p.homepage.str(), "http://example.test");
  EXPECT_EQ(p.is_excel_export_mode, 1);
  EXPECT_EQ(p.notice_lastcheckdate.str(), "202001010000");
  ASSERT_TRUE(SaveOfficeProfile(p));
  const IniFile ini(app.File("System/vespermallow.ini"));
  // name and seek_today_lastdate come back empty, although the file held values for them.
  EXPECT_EQ(ini.Value("USER_INFO", "name"), std::optional<std::string>(""));
  EXPECT_EQ(ini.Value("USER_INFO", "seek_today_lastdate"), std::optional<std::string>(""));
  // office comes back with the same bytes the file held.
  EXPECT_EQ(ini.Value("USER_INFO", "office"), std::optional<std::string>("\xC7\xD1\xB1\xDB"));
  EXPECT_EQ(ini.Value("USER_INFO", "version"), std::optional<std::string>("Ver:01.00_2015/08/01:0"));
  // Not written: these keep what the file had.
  EXPECT_EQ(ini.Value("USER_INFO", "is_excel_export_mode"), std::optional<std::string>("1"));
  EXPECT_EQ(ini.Value("USER_INFO", "notice_lastcheckdate"), std::optional<std::string>("202001010000"));
  // PROGRAM_INFO stays first and untouched, with USER_INFO right after it.
  EXPECT_TRUE(app.ReadFile("System/vespermallow.ini").startsWith("[PROGRAM_INFO]\r\nhomepage=http://example.test\r\n[USER_INFO]\r\n"));

  // On a new file the lines come in the order of the save.
  TempAppFolder fresh;
  // A default-built profile is saved without loading; the file is then read from the folder made
  // last.
  ASSERT_TRUE(SaveOfficeProfile(OfficeProfile{}));
  QList<QByteArray> keys;
  // Splitting on LF leaves a CR at each line end, but only the text before '=' is kept, so the
  // keys are exact; section headers have no '=' and drop out.
  for (const QByteArray& line : fresh.ReadFile("System/vespermallow.ini").split('\n'))
    if (line.contains('=')) keys << line.left(line.indexOf('='));
  // is_excel_export_mode and notice_lastcheckdate are not in this list: the save does not write
  // them.
  const QList<QByteArray> expected = {
      "is_autostart", "name", "office", "regno", "zip", "ddd", "addr1", "addr2", "utel", "ufax", "uphon",
      "user_id", "user_pwd", "sosock", "db_accessmod", "www", "email", "is_autoupgrade", "is_shownotice",
      "is_end_autobackup", "backup_days", "backup_lastdate", "upgrade_lastcheckdate", "seek_today_lastdate",
      "version", "dbchange_show", "show_save_id", "show_save_pwd", "show_login_pwd", "show_config_pwd",
      "FONT_NAME", "FONT_SIZE", "FONT_BOLD"};
  EXPECT_EQ(keys, expected);
}

TEST(UpdateSourceAndWebLinks, LoadFromTheirFiles) {
  TempAppFolder app;
  UpdateSource source;
  WebLinks links;
  LoadUpdateSource(source);
  LoadWebLinks(links);
  // Before either file is written, the loads still give a host, a blank home page and a notice
  // address with its fixed path.
  EXPECT_FALSE(source.host.empty());
  EXPECT_EQ(links.www_home.str(), "about:blank");
  EXPECT_TRUE(links.www_notice.str().find("/etc_html/notice/vespermallow/notice.html") != std::string::npos);
  app.WriteFile("System/version.ini", "[VERSION]\r\nversion=Ver:02.00_2016/01/01:1\r\n[UPGRADE]\r\nhost=127.0.0.1\r\nport=2121\r\nuserid=u\r\nuserpwd=p\r\n");
  app.WriteFile("System/browse.ini", "[WEB_LINK]\r\nwww_home=http://home.test\r\n");
  // Loading again into the same structs takes the values from the files just written.
  LoadUpdateSource(source);
  LoadWebLinks(links);
  EXPECT_EQ(source.version.str(), "Ver:02.00_2016/01/01:1");
  EXPECT_EQ(source.host.str(), "127.0.0.1");
  EXPECT_EQ(source.port.str(), "2121");
  EXPECT_EQ(source.userid.str(), "u");
  EXPECT_EQ(links.www_home.str(), "http://home.test");
}

TEST(DateTime, DaysBeforeKeepsTheTimeOfDay) {
  const QDateTime when(QDate(2024, 3, 31), QTime(10, 15));
  // Thirty days back across a month boundary keeps the time of day, and DateTimeDifference counts
  // in days, so twelve hours give 0.5.
  EXPECT_EQ(DaysBefore(when, 30), QDateTime(QDate(2024, 3, 1), QTime(10, 15)));
  EXPECT_DOUBLE_EQ(DateTimeDifference(when, DaysBefore(when, 30)), 30.0);
  EXPECT_DOUBLE_EQ(DateTimeDifference(QDateTime(QDate(2024, 1, 1), QTime(12, 0)), QDateTime(QDate(2024, 1, 1), QTime(0, 0))), 0.5);
}

}  // namespace
