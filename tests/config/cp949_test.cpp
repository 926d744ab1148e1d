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
}

TEST(FixedText, NeverHoldsMoreThanItsCapacityLessTheTerminator) {
  FixedText<5> field;
  field = "A" + kHangul;  // 5 bytes do not fit in 4
  EXPECT_EQ(field.str(), "A\xC7\xD1");
  field = "abcd";
  EXPECT_EQ(field.str(), "abcd");
}

}  // namespace
