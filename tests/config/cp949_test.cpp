#include "config/cp949.h"
#include "config/fixed_text.h"

#include <gtest/gtest.h>

namespace {

// "한글" in CP949, and 똠 (0x8C 0x63), a syllable that only CP949 has beyond EUC-KR.
const std::string kHangul = "\xC7\xD1\xB1\xDB";
const std::string kTtom = "\x8C\x63";

TEST(Cp949, RoundTripsKoreanByteExact) {
  const QString text = cp949::ToQString(kHangul + "A" + kTtom);
  EXPECT_EQ(text, QString::fromUtf8("한글A똠"));
  EXPECT_EQ(cp949::FromQString(text).value(), kHangul + "A" + kTtom);
}

TEST(Cp949, RefusesCharactersItCannotHold) {
  QString error;
  const auto bytes = cp949::FromQString(QString::fromUtf8("전화 😀 메모"), &error);
  EXPECT_FALSE(bytes.has_value());
  EXPECT_TRUE(error.contains(QString::fromUtf8("😀"))) << error.toStdString();
  // The lossy form is only for program-made text; it must not pretend the emoji survived.
  EXPECT_EQ(cp949::FromQStringLossy(QString::fromUtf8("a😀b")), "a?b");
}

TEST(Cp949, ShowsInvalidBytesAsReplacementWithoutLosingTheRest) {
  const QString text = cp949::ToQString(std::string("A\xFF") + kHangul + "\xC7");
  EXPECT_EQ(text, QString::fromUtf8("A\uFFFD한글\uFFFD"));
}

TEST(Cp949, CutsAtCharacterBoundaryFromTheStart) {
  // "A" then 한 (2 bytes): a cut at 2 bytes must not keep half of 한.
  const std::string text = "A" + kHangul;
  EXPECT_EQ(cp949::CutToBytes(text, 2), "A");
  EXPECT_EQ(cp949::CutToBytes(text, 3), "A\xC7\xD1");
  EXPECT_EQ(cp949::CutToBytes(text, 100), text);
  // A trail byte that looks like a lead byte is judged from the start, not by itself.
  EXPECT_EQ(cp949::CutToBytes(kHangul + kHangul, 3), "\xC7\xD1");
  EXPECT_EQ(cp949::CutToBytes(std::string("ab\0cd", 5), 10), "ab");
  // A lead byte whose next byte is a NUL is half a character: the text ends before it.
  EXPECT_EQ(cp949::CutToBytes(std::string("ab\xC7\0cd", 6), 10), "ab");
}

TEST(FixedText, NeverHoldsMoreThanItsCapacityLessTheTerminator) {
  FixedText<5> field;
  field = "A" + kHangul;  // 5 bytes do not fit in 4
  EXPECT_EQ(field.str(), "A\xC7\xD1");
  field = "abcd";
  EXPECT_EQ(field.str(), "abcd");
}

// Settings texts: what CP949 holds is stored as before (the Windows program reads it); a path it
// cannot hold reads back exactly, never with '?'.
TEST(Cp949, SettingTextsReadBackExactly) {
  struct Case {
    const char* text;
    std::string stored;  // empty: not checked
  };
  const Case cases[] = {
      {"/home/user/문서/통화녹음/DataVoice", ""},  // held by CP949: its plain bytes (below)
      {"/home/josé/DataVoice", "/home/jos&#xE9;/DataVoice"},
      {"/srv/R&D/josé", "/srv/R&#x26;D/jos&#xE9;"},
      {"C:\\Program Files\\통화 😀", ""},
      {"D:\\Data\\x&#x41;y", "D:\\Data\\x&#x41;y"},
      {"", ""},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromUtf8(c.text);
    const std::string stored = cp949::ToSettingText(text);
    if (!c.stored.empty()) {
      EXPECT_EQ(stored, c.stored) << c.text;
    }
    EXPECT_EQ(stored.find('?'), std::string::npos) << c.text;
    EXPECT_EQ(cp949::FromSettingText(stored), text) << c.text;
  }
  const QString hangul = QString::fromUtf8("/home/user/문서/통화녹음");
  EXPECT_EQ(cp949::ToSettingText(hangul), cp949::FromQString(hangul).value());
  // A text from the Windows program that happens to hold a reference to a CP949 character is not
  // decoded; a cut-off reference stays as it is.
  EXPECT_EQ(cp949::FromSettingText("a&#x41;b"), QStringLiteral("a&#x41;b"));
  EXPECT_EQ(cp949::FromSettingText("jos&#xE9"), QStringLiteral("jos&#xE9"));
  FixedText<255> folder;
  folder.SetText(QString::fromUtf8("/home/josé"));
  EXPECT_EQ(folder.text(), QString::fromUtf8("/home/josé"));
}

}  // namespace
