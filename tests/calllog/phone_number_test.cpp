#include "config/phone_number.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PhoneCase {
  std::string input;
  std::string expected;
};

void PrintTo(const PhoneCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class FormatPhoneNumberTable : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(FormatPhoneNumberTable, LaysOutTheDigits) {
  EXPECT_EQ(FormatPhoneNumber(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, FormatPhoneNumberTable,
    ::testing::Values(PhoneCase{"0212345678", "  02)1234-5678"},
                      PhoneCase{"02 1234 5678", "  02)1234-5678"},
                      PhoneCase{"021234567", "  02) 123-4567"},
                      PhoneCase{"0311234567", " 031) 123-4567"},
                      PhoneCase{"03112345678", " 031)1234-5678"},
                      PhoneCase{"0505-1234-5678", "0505)1234-5678"},
                      PhoneCase{"01012345678", "010)1234-5678"},
                      PhoneCase{"010-123-4567", "010) 123-4567"},
                      PhoneCase{"12345678", "     1234-5678"},
                      PhoneCase{"1234567", "      123-4567"},
                      PhoneCase{"12345", "        1-2345"},
                      PhoneCase{"123-4", "1234"},
                      PhoneCase{"010123456789", "010123456789"},
                      PhoneCase{"02.1234", "02"},
                      PhoneCase{"02-1234-5678, 02-9876-5432", "  02)1234-5678"}));

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, FormatPhoneNumberTable,
    ::testing::Values(
        PhoneCase{"", ""}, PhoneCase{"\xC8\xAB\xB1\xE6\xB5\xBF", ""},  // 홍길동: no digits at all
        PhoneCase{"0101234567890", "0101234567890"},                    // 13 digits: bare
        PhoneCase{"1234567890123456789", "123456789012345"},            // only the first 15 digits count
        PhoneCase{"02~1234~5678", "  02)1234-5678"},                    // other punctuation is skipped
        PhoneCase{"\xC1\xFD 02-1234-5678", "  02)1234-5678"},           // 집 02-...: Korean skipped
        PhoneCase{"02-1234-5678  \xC3\xD1\xB9\xAB 3", "  02)1234-5678"},  // remark after a double blank
        PhoneCase{"02  1234-5678", "  02)1234-5678"},   // a double blank before position 9 is skipped
        PhoneCase{"02-1234-5678        9", "  02)1234-5678"},  // however long the blanks after it
        PhoneCase{"02123456789", "  02)12345-6789"},     // Seoul with 11 digits: middle of five
        PhoneCase{"021234567890", "  02)123456-7890"},
        PhoneCase{"011234", " 01)     1234"}, PhoneCase{"021234", "  02)     1234"},
        PhoneCase{"031123456", "   0)3112-3456"}, PhoneCase{"0311234", "      031-1234"},
        PhoneCase{"01234", "       0-1234"}));  // begins 01 but the rest is too short for an area

TEST(FormatPhoneNumber, FormattedNumbersFormatToThemselves) {
  for (const char* digits : {"0212345678", "021234567", "0311234567", "03112345678", "050512345678",
                             "01012345678", "0101234567", "12345678", "1234567", "12345", "011234",
                             "02123456789", "031123456", "0311234", "021234"}) {
    const std::string once = FormatPhoneNumber(digits);
    EXPECT_EQ(FormatPhoneNumber(once), once) << digits;
  }
  // The six-digit Seoul form's run of blanks reaches position 9 but begins before it: the number
  // keeps its digits.
  EXPECT_EQ(FormatPhoneNumber("  02)     1234"), "  02)     1234");
}

TEST(FormatPhoneNumber, WidgetTextGivesTheSameResultAsStoredBytes) {
  EXPECT_EQ(FormatPhoneNumber(QString::fromUtf8("휴대폰 010-9876-5432")), QStringLiteral("010)9876-5432"));
  // A character CP949 cannot hold is skipped like any other non-digit.
  EXPECT_EQ(FormatPhoneNumber(QString::fromUtf8("😀02-123-4567")), QStringLiteral("  02) 123-4567"));
}

TEST(LayoutPhoneDigits, AreaWidthSetsTheColumnOfTheAreaCode) {
  EXPECT_EQ(LayoutPhoneDigits("0101234567", 3), "010) 123-4567");
  EXPECT_EQ(LayoutPhoneDigits("0101234567", 4), " 010) 123-4567");
  EXPECT_EQ(LayoutPhoneDigits("031123456789", 4), "0311)2345-6789");
  EXPECT_EQ(LayoutPhoneDigits("031123456789", 3), "031123456789");
}

}  // namespace
