/*
 * Checks the INI reader and writer against files written byte for byte. Lookups ignore letter case
 * and surrounding blanks, and edits keep every other line and the key order. The tests also cover
 * the file's own line endings, values cut to one line, and saves that either replace the file
 * whole or leave it as it was. Each test writes raw bytes with Write, builds an IniFile on the
 * same path, reads or changes it, then compares Read's raw bytes with the expected text. The
 * fixture's temporary folder lives only as long as one test, so every test starts with no file at
 * path_.
 */
#include "config/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  // Writes the bytes exactly as given, with no text conversion, so CR/LF pairs and bytes above
  // 0x7F reach the file unchanged; the path is returned so a caller can pass it on.
  QString Write(const std::string& bytes) {
    QFile f(path_);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path_;
  }
  std::string Read() {
    QFile f(path_);
    // A file that cannot be opened reads as an empty string instead of failing the test here.
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return std::string(b.constData(), static_cast<size_t>(b.size()));
  }
  QTemporaryDir dir_;
  // Members are built in declaration order, so dir_ already exists when this path is formed from
  // it.
  QString path_ = dir_.path() + "/test.ini";
};

TEST_F(IniFileTest, ReadsWithoutRegardToCaseAndBlanks) {
  Write("; comment\r\n [ Section_Base ] \r\n  Sound_Level_Base =  30  \r\nname=\r\n[other]\r\nkey=1\r\n");
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("SECTION_BASE", "sound_level_base", 20), 30);
  EXPECT_EQ(ini.Value("section_base", "NAME"), std::optional<std::string>(""));
  EXPECT_EQ(ini.Value("SECTION_BASE", "key"), std::nullopt);  // belongs to another section
  EXPECT_EQ(ini.ReadString("missing", "key", "fallback"), "fallback");
}

TEST_F(IniFileTest, WritesKeepEveryForeignLineAndTheKeyOrder) {
  const std::string original =
      "; written by hand\r\n"
      "[SECTION_BASE]\r\n"
      "b=1\r\n"
      "unknown line without equals\r\n"
      "A = 2\r\n"
      "\r\n"
      "[OTHER]\r\n"
      "x=\xC7\xD1\xB1\xDB\r\n";
  Write(original);
  IniFile ini(path_);
  ini.WriteInteger("section_base", "a", 5);   // replaced in place
  ini.WriteString("SECTION_BASE", "new", "v"); // at the end of its section, before the blank line
  ini.WriteString("NEWSEC", "k", "w");         // a new section at the end
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(Read(),
            "; written by hand\r\n"
            "[SECTION_BASE]\r\n"
            "b=1\r\n"
            "unknown line without equals\r\n"
            "a=5\r\n"
            "new=v\r\n"
            "\r\n"
            "[OTHER]\r\n"
            "x=\xC7\xD1\xB1\xDB\r\n"
            "[NEWSEC]\r\n"
            "k=w\r\n");
  // CP949 bytes pass through untouched both ways.
  IniFile again(path_);
  EXPECT_EQ(again.ReadString("OTHER", "x", ""), "\xC7\xD1\xB1\xDB");
}

TEST_F(IniFileTest, KeepsLineEndingsOfTheFileAndAMissingLastNewline) {
  Write("[S]\nk=1");
  IniFile ini(path_);
  ini.WriteString("S", "j", "2");
  ASSERT_TRUE(ini.Save());
  // The LF-only file keeps LF: the unfinished last line gets one, and so does the added key.
  EXPECT_EQ(Read(), "[S]\nk=1\nj=2\n");
}

TEST_F(IniFileTest, AValueIsOneLine) {
  IniFile ini(path_);
  ini.WriteString("S", "k", "first\r\n[EVIL]\r\nx=1");
  ASSERT_TRUE(ini.Save());
  // Only the text before the first line break is kept, so a value can never start a section of its
  // own; a file made from nothing ends its lines in CR/LF.
  EXPECT_EQ(Read(), "[S]\r\nk=first\r\n");
}

TEST_F(IniFileTest, SurvivesRandomBytesAndVeryLongLines) {
  std::string junk;
  unsigned seed = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A fixed linear congruential step gives the same junk on every run; the char cast keeps bits
    // 16 to 23 of each new seed.
    seed = seed * 1103515245u + 12345u;
    junk.push_back(static_cast<char>(seed >> 16));
  }
  junk += std::string(1 << 20, 'x');  // a line of a megabyte
  Write(junk);
  IniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("SECTION_BASE", "sound_level_base", 20), 20);
  ini.WriteInteger("SECTION_BASE", "sound_level_base", 33);
  ASSERT_TRUE(ini.Save());
  const std::string after = Read();
  // Everything that was there is still there, byte for byte, and the new value reads back.
  EXPECT_EQ(after.compare(0, junk.size(), junk), 0);
  EXPECT_EQ(IniFile(path_).ReadInteger("SECTION_BASE", "sound_level_base", 20), 33);
}

TEST_F(IniFileTest, ReplacesTheFileInOneStep) {
  Write("[S]\r\nk=old\r\n");
  // A reader that opened the old file keeps seeing it whole: the new file is renamed over it.
  const int fd = ::open(path_.toLocal8Bit().constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  IniFile ini(path_);
  ini.WriteString("S", "k", "new");
  ASSERT_TRUE(ini.Save());
  // Zeroed, and read with one byte less than its size, so the text always ends in a NUL for
  // EXPECT_STREQ.
  char buffer[64] = {};
  ASSERT_GT(::read(fd, buffer, sizeof buffer - 1), 0);
  ::close(fd);
  EXPECT_STREQ(buffer, "[S]\r\nk=old\r\n");
  EXPECT_EQ(Read(), "[S]\r\nk=new\r\n");
}

TEST_F(IniFileTest, AFullDiskLeavesTheOldFileWhole) {
  const std::string original = "[S]\r\nk=old\r\n";
  Write(original);
  IniFile ini(path_);
  ini.WriteString("S", "big", std::string(64 * 1024, 'x'));
  // A file size limit makes writes fail the way a full disk does.
  rlimit old_limit{};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // SIGXFSZ would otherwise end the process once the limit is passed; while it is ignored, the
  // failing write returns an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // 4096 bytes is far below the 64 KiB value, so writing the new file must fail, while the 12-byte
  // original is already on disk.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool saved = ini.Save();
  // Limit and handler are put back right after Save, before any check, so later tests write
  // without the cap.
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(Read(), original);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files), QStringList{"test.ini"});  // no temporary left
}

TEST_F(IniFileTest, SaveIntoAMissingFolderFails) {
  IniFile ini(dir_.path() + "/nowhere/test.ini");
  ini.WriteString("S", "k", "v");
  // With the parent folder absent, Save reports false.
  EXPECT_FALSE(ini.Save());
}

}  // namespace
