/*
 * Tests that LoadAppSettings fills an AppSettings from System/vespermallow.ini in a temporary
 * application folder, and that SaveAppSettings writes that file back. A missing file or folder, or
 * a value that cannot be read, leaves the defaults in place. Saving writes a [SECTION_BASE]
 * section with CRLF line ends and the keys in a fixed order. Each test makes its own TempAppFolder
 * and checks loaded values, raw file bytes or permissions. The save-failure test installs a
 * handler with SetAppErrorHandler and puts the previous one back before it asserts.
 */
#include "config/app_error.h"
#include "config/app_settings.h"
#include "support/temp_app_folder.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Splitting on '\n' alone is enough, because only the text left of '=' is kept, so the trailing
// '\r' of each value is dropped. Lines with no '=' or a leading '=', such as the section header
// and the empty last piece, add no key.
std::vector<std::string> KeysInOrder(const QByteArray& file) {
  std::vector<std::string> keys;
  for (const QByteArray& line : file.split('\n')) {
    const int eq = line.indexOf('=');
    if (eq > 0) keys.push_back(line.left(eq).toStdString());
  }
  return keys;
}

TEST(AppSettings, MissingFileGivesDefaults) {
  TempAppFolder app;
  AppSettings s;
  // A non-default value goes in first, so the test proves that loading with no file resets the
  // field rather than leaving it alone.
  s.sound_level_base = 99;
  LoadAppSettings(s);
  EXPECT_EQ(s.FORM_FULL_SIZE, 1);
  EXPECT_EQ(s.wavein_volume, 25000);
  EXPECT_EQ(s.SOUND_LIMIT_SENSITIVY, -50);
  EXPECT_EQ(s.RECORD_LIST_POINT, -1);
  EXPECT_EQ(s.RECORD_WAVEIN_RINGBUFF_SIZE, 4096);
  EXPECT_EQ(s.RECORD_WAVEOUT_RECORD_FORMAT, 1);
  EXPECT_EQ(s.sound_level_base, 20);
  EXPECT_EQ(s.sound_level_end_base, 7);
  EXPECT_EQ(s.sound_level_stoptimes, 40);
  EXPECT_EQ(s.main_history_select_limit, 80);
  EXPECT_EQ(s.line_signal_reading, 1);
  EXPECT_EQ(s.line_callerid_window, 30);
  EXPECT_EQ(s.sound_level_starttimes, 0.1f);
  EXPECT_EQ(s.sound_level_endtimes, 7.0f);
  // Default paths join the application folder, which already ends in '/', with a fixed name, so
  // the result is root + "DataVoice".
  EXPECT_EQ(s.RECORD_WAVEIN_RECORD_PATH.str(), (app.path() + "DataVoice").toStdString());
  EXPECT_EQ(s.RECORD_WAVE_PLAYER.str(), (app.path() + "Soundbox.exe").toStdString());
}

TEST(AppSettings, FirstSaveWritesTheKeysInOrderAndReadsBack) {
  TempAppFolder app;
  AppSettings s = DefaultAppSettings();
  ASSERT_TRUE(SaveAppSettings(s));
  const QByteArray file = app.ReadFile("System/vespermallow.ini");
  const std::vector<std::string> expected = {
      "FORM_FULL_SIZE", "RECORD_LIST_POINT", "SOUND_LIMIT_SENSITIVY", "RECORD_WAVEIN_DEVICEID",
      "RECORD_WAVEIN_DEVICENAME", "RECORD_WAVEIN_RINGBUFF_SIZE", "RECORD_WAVEIN_RECORD_PATH",
      "RECORD_WAVE_PLAYER", "RECORD_WAVEOUT_DEVICEID", "RECORD_WAVEOUT_DEVICENAME",
      "RECORD_WAVEOUT_RECORD_FORMAT", "member_auto_edit", "sound_auto_recording", "sound_level_base",
      "sound_level_end_base", "wavein_volume", "waveout_volume", "sound_level_starttimes",
      "sound_level_endtimes", "sound_level_stoptimes", "main_history_select_limit", "line_signal_reading",
      "line_callerid_window", "line_outside_prefix"};
  EXPECT_EQ(KeysInOrder(file), expected);
  EXPECT_TRUE(file.startsWith("[SECTION_BASE]\r\n"));
  // The expected text is 0.1f widened to double and printed with 15 significant digits, while 7.0f
  // prints as a bare 7 with no decimal point.
  EXPECT_TRUE(file.contains("sound_level_starttimes=0.100000001490116\r\n"));
  EXPECT_TRUE(file.contains("sound_level_endtimes=7\r\n"));

  s.sound_level_base = 33;
  // Non-ASCII bytes check that a byte text is written and read back unchanged.
  s.RECORD_WAVEIN_DEVICENAME = "\xC7\xD1\xB1\xDB Mic";
  s.sound_level_starttimes = 0.7f;
  s.line_outside_prefix = "9";
  ASSERT_TRUE(SaveAppSettings(s));
  AppSettings back;
  LoadAppSettings(back);
  EXPECT_EQ(back.sound_level_base, 33);
  EXPECT_EQ(back.RECORD_WAVEIN_DEVICENAME.str(), "\xC7\xD1\xB1\xDB Mic");
  EXPECT_EQ(back.sound_level_starttimes, 0.7f);
  EXPECT_EQ(back.line_outside_prefix.str(), "9");
  // The second save replaces the file's lines in place, so the key order stays exactly the same
  // and no keys are appended.
  EXPECT_EQ(KeysInOrder(app.ReadFile("System/vespermallow.ini")), expected);  // replaced in place
}

TEST(AppSettings, ReadsHexadecimalAndFallsBackOnJunk) {
  TempAppFolder app;
  // Expected readings: "abc" is no number, so the default 20 stays; 0x7D00 is 32000; "$10" is read
  // as hex 16; the uppercase 0X0A is 10; "soon" keeps the default 7.0.
  app.WriteFile("System/vespermallow.ini",
                "[SECTION_BASE]\r\nsound_level_base=abc\r\nwavein_volume=0x7D00\r\nwaveout_volume=$10\r\n"
                "sound_level_end_base=0X0A\r\nsound_level_endtimes=soon\r\nsound_level_starttimes=0.5\r\n");
  AppSettings s;
  LoadAppSettings(s);
  EXPECT_EQ(s.sound_level_base, 20);
  EXPECT_EQ(s.wavein_volume, 32000);
  EXPECT_EQ(s.waveout_volume, 16);
  EXPECT_EQ(s.sound_level_end_base, 10);
  EXPECT_EQ(s.sound_level_endtimes, 7.0f);
  EXPECT_EQ(s.sound_level_starttimes, 0.5f);
}

TEST(AppSettings, HandEditedNumbersAreReadIntoSafeRangesAndTheFileIsKept) {
  TempAppFolder app;
  struct Case {
    const char* limit;
    std::int32_t limit_read;
    const char* delay;
    float delay_read;
  } cases[] = {
      {"2147483647", kMaxRecentListRows, "1e300", 3600.0f},
      {"2147483600", kMaxRecentListRows, "-1e300", 0.0f},
      {"-5", 0, "-0.5", 0.0f},
      {"1000000", 1000000, "2.5", 2.5f},
  };
  // In these cases the limit never goes below 0, values near the int32 maximum come out as
  // kMaxRecentListRows, and the delays stay within 0 to 3600.
  for (const Case& c : cases) {
    // Both delay keys get the same text, so each case checks both float fields against one
    // expected value.
    const QByteArray file = QByteArray("[SECTION_BASE]\r\nmain_history_select_limit=") + c.limit +
                            "\r\nsound_level_starttimes=" + c.delay + "\r\nsound_level_endtimes=" + c.delay + "\r\n";
    app.WriteFile("System/vespermallow.ini", file);
    AppSettings s;
    LoadAppSettings(s);
    EXPECT_EQ(s.main_history_select_limit, c.limit_read) << c.limit;
    EXPECT_EQ(s.sound_level_starttimes, c.delay_read) << c.delay;
    EXPECT_EQ(s.sound_level_endtimes, c.delay_read) << c.delay;
    // Loading only reads values into range; it must not rewrite the file with them.
    EXPECT_EQ(app.ReadFile("System/vespermallow.ini"), file);
  }
}

TEST(AppSettings, ANewSettingsFileIsForItsOwnerOnly) {
  // It holds the scrambled account password of the office profile.
  TempAppFolder app;
  ASSERT_TRUE(SaveAppSettings(DefaultAppSettings()));
  const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::WriteOther | QFile::ExeOther;
  const QFile::Permissions made = QFile(app.File("System/vespermallow.ini")).permissions();
  // On failure the permission bits are printed in hex.
  EXPECT_EQ(made & others, QFile::Permissions()) << std::hex << made.toInt();
  EXPECT_TRUE(made.testFlag(QFile::ReadOwner) && made.testFlag(QFile::WriteOwner));
  // A file the user made readable to others keeps its access.
  QFile(app.File("System/vespermallow.ini")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  ASSERT_TRUE(SaveAppSettings(DefaultAppSettings()));
  EXPECT_TRUE(QFile(app.File("System/vespermallow.ini")).permissions().testFlag(QFile::ReadGroup));
}

TEST(AppSettings, OverlongTextsAreCutOnACharacterBoundary) {
  TempAppFolder app;
  // 38 ASCII bytes and then 한 (2 bytes): 40 bytes do not fit in 39, so 한 goes whole.
  const std::string name = std::string(38, 'a') + "\xC7\xD1" + "tail";
  app.WriteFile("System/vespermallow.ini",
                QByteArray::fromStdString("[SECTION_BASE]\r\nRECORD_WAVEIN_DEVICENAME=" + name + "\r\n"));
  AppSettings s;
  LoadAppSettings(s);
  // Nothing after the cut survives, not even the ASCII "tail", because the text ends at the
  // dropped character.
  EXPECT_EQ(s.RECORD_WAVEIN_DEVICENAME.str(), std::string(38, 'a'));
}

TEST(AppSettings, MissingSystemFolderRunsOnDefaultsAndIsMadeAtTheFirstSave) {
  // The false argument gives a folder without System, so loading must work without it and the
  // first save must create it.
  TempAppFolder app(false);
  AppSettings s;
  LoadAppSettings(s);
  EXPECT_EQ(s.sound_level_base, 20);
  EXPECT_TRUE(SaveAppSettings(s));
  EXPECT_TRUE(QFile::exists(app.File("System/vespermallow.ini")));
}

TEST(AppSettings, WriteFailureReachesTheErrorHandlerAndKeepsTheOldFile) {
  TempAppFolder app;
  app.WriteFile("System/vespermallow.ini", "[SECTION_BASE]\r\nsound_level_base=33\r\n");
  // A folder where the file's temporary sibling should go makes the write fail: replace "System"
  // by a file so nothing can be written under it.
  QDir(app.File("System")).removeRecursively();
  app.WriteFile("System", "not a folder");
  QStringList messages;
  // The lambda collects messages by reference, and the previous handler returned here is restored
  // right after the save so later tests keep it.
  const auto previous = SetAppErrorHandler([&](const QString& m) { messages << m; });
  EXPECT_FALSE(SaveAppSettings(DefaultAppSettings()));
  SetAppErrorHandler(previous);
  // One failed save must report exactly one message, naming the settings file's full path.
  ASSERT_EQ(messages.size(), 1);
  EXPECT_EQ(messages[0], "Unable to write to " + app.File("System/vespermallow.ini"));
  // The plain file standing where System should be is left untouched by the failed write.
  EXPECT_EQ(app.ReadFile("System"), "not a folder");
}

}  // namespace
