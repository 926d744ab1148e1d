// The settings dialog's rules without a window: threshold coupling, sensitivity steps, the time
// lists and their texts, byte limits, format descriptions and device list items.

#include "settingsui/device_names.h"
#include "settingsui/format_description.h"
#include "settingsui/level_rules.h"
#include "settingsui/text_bytes.h"
#include "settingsui/time_texts.h"

#include <gtest/gtest.h>

namespace {

TEST(LevelRules, ThresholdsKeepEndAtOrBelowStart) {
  using namespace level_rules;
  // The end threshold is held at or below the start: moving the start takes the smaller of the
  // two, and moving the end pushes the start up to the larger.
  EXPECT_EQ(EndAfterStartMoved(5, 7), 5);     // start below end pulls end down
  EXPECT_EQ(EndAfterStartMoved(30, 7), 7);    // start above end leaves it
  EXPECT_EQ(StartAfterEndMoved(20, 40), 40);  // end above start pushes start up
  EXPECT_EQ(StartAfterEndMoved(20, 3), 20);
  // The bar shows half the 0–200 level with integer division, so 41 gives 20.
  EXPECT_EQ(BarValue(41), 20);
  EXPECT_EQ(BarValue(200), 100);
}

TEST(LevelRules, SensitivitySteps) {
  using namespace level_rules;
  // Left steps down by 5 but not below −50, so −47 goes to −50.
  EXPECT_EQ(SensitivityLeft(-50), -50);
  EXPECT_EQ(SensitivityLeft(-47), -50);
  EXPECT_EQ(SensitivityLeft(-30), -35);
  // Right steps up by 5 only while the value is below −25; the check uses the value before the
  // step, so −26 goes to −21.
  EXPECT_EQ(SensitivityRight(-30), -25);
  EXPECT_EQ(SensitivityRight(-25), -25);
  EXPECT_EQ(SensitivityRight(-26), -21);  // raised while below -25, even past it
  EXPECT_EQ(SensitivityRight(0), 0);
}

TEST(TimeTexts, ChoicesAndTexts) {
  using namespace time_texts;
  // The 30 start choices are "0", then "0.1" to "0.9", then "1.0" to "20.0".
  const QStringList start = StartTimeChoices();
  ASSERT_EQ(start.size(), 30);
  EXPECT_EQ(start.front(), "0");
  EXPECT_EQ(start[1], "0.1");
  EXPECT_EQ(start[9], "0.9");
  EXPECT_EQ(start[10], "1.0");
  EXPECT_EQ(start.back(), "20.0");
  // The 19 end choices are whole seconds from "2" to "20".
  const QStringList end = EndTimeChoices();
  ASSERT_EQ(end.size(), 19);
  EXPECT_EQ(end.front(), "2");
  EXPECT_EQ(end.back(), "20");
  EXPECT_EQ(StopTimeChoices(), (QStringList{"30", "40", "50", "60", "90", "120"}));

  // Start times always show one decimal. End times drop trailing zeros but show a float's full
  // double value, as 0.1f shows.
  EXPECT_EQ(StartTimeText(0.1f), "0.1");
  EXPECT_EQ(StartTimeText(1.0f), "1.0");
  EXPECT_EQ(StartTimeText(0.0f), "0.0");
  EXPECT_EQ(StartTimeText(12.0f), "12.0");
  EXPECT_EQ(EndTimeText(7.0f), "7");
  EXPECT_EQ(EndTimeText(0.1f), "0.100000001490116");
  EXPECT_EQ(EndTimeText(2.5f), "2.5");
  EXPECT_EQ(StopTimeText(40), "40");
}

TEST(TimeTexts, LeadingNumbers) {
  using namespace time_texts;
  struct Case {
    const char* text;
    double number;
    int integer;
  };
  // Only a leading decimal number is read, after leading spaces: inf, nan and hex give 0, an
  // exponent is not read, so "7e3" gives 7, and LeadingInteger truncates toward zero and caps at
  // 2147483647.
  const Case cases[] = {
      {"abc", 0, 0},      {"", 0, 0},         {"  0.7", 0.7, 0},   {"1.5초", 1.5, 1},
      {"40분", 40, 40},   {"40.9", 40.9, 40}, {".5", 0.5, 0},      {"-3", -3, -3},
      {"inf", 0, 0},      {"nan", 0, 0},      {"0x10", 0, 0},      {"7e3", 7, 7},
      {"99999999999", 99999999999.0, 2147483647},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(LeadingNumber(QString::fromUtf8(c.text)), c.number) << c.text;
    EXPECT_EQ(LeadingInteger(QString::fromUtf8(c.text)), c.integer) << c.text;
  }
}

TEST(TimeTexts, RangesThatKeepTheDelaysSound) {
  using namespace time_texts;
  // A returned value tests true only for a refused value. Seconds of 0 and 20 pass, minutes of 0
  // and 120 pass, and the error text begins with the field name passed in.
  EXPECT_FALSE(CheckSeconds("x", 0));
  EXPECT_FALSE(CheckSeconds("x", 20));
  EXPECT_TRUE(CheckSeconds("x", -0.5));
  EXPECT_TRUE(CheckSeconds("x", 1e12));
  EXPECT_FALSE(CheckMinutes("x", 0));
  EXPECT_FALSE(CheckMinutes("x", 120));
  EXPECT_TRUE(CheckMinutes("x", -1));
  ASSERT_TRUE(CheckMinutes(QStringLiteral("최대 녹음 시간"), 99999));
  EXPECT_TRUE(CheckMinutes(QStringLiteral("최대 녹음 시간"), 99999)->startsWith(QStringLiteral("최대 녹음 시간")));
}

TEST(TextBytes, FieldTitlesHold41Cp949Bytes) {
  // Twenty Hangul syllables at two CP949 bytes each make 40 bytes. With "a" that is 41, the limit,
  // and with "ab" it is 42, which is refused with an error naming the field and the limit.
  const QString twenty_korean(20, QChar(0xD55C));  // 한: two bytes in CP949
  text_bytes::Checked fits = text_bytes::Check("필드명 1", twenty_korean + "a", text_bytes::kFieldTitleBytes);
  ASSERT_TRUE(fits.bytes);
  EXPECT_EQ(fits.bytes->size(), 41u);

  text_bytes::Checked too_long = text_bytes::Check("필드명 1", twenty_korean + "ab", text_bytes::kFieldTitleBytes);
  EXPECT_FALSE(too_long.bytes);
  EXPECT_TRUE(too_long.error.contains("필드명 1"));
  EXPECT_TRUE(too_long.error.contains("41바이트"));

  // An emoji has no CP949 form, so it is refused even though it is short.
  text_bytes::Checked emoji = text_bytes::Check("필드명 2", QString::fromUtf8("\xF0\x9F\x98\x80"), 41);
  EXPECT_FALSE(emoji.bytes);
  EXPECT_TRUE(emoji.error.startsWith("필드명 2"));
}

TEST(FormatDescription, DescribesAndOffers) {
  // The default AudioFormat is 11025 Hz, 8 bit, mono, and a 12-bit format gets the unknown-format
  // text.
  EXPECT_EQ(format_description::Describe(AudioFormat{}), "PCM - 11025 Hz, 8 Bit, Mono");
  EXPECT_EQ(format_description::Describe(AudioFormat{44100, 16, 2}), "PCM - 44100 Hz, 16 Bit, Stereo");
  EXPECT_EQ(format_description::Describe(AudioFormat{8000, 12, 1}), QStringLiteral("알수 없는 포맷 입니다."));
  const QVector<AudioFormat> offered = format_description::ChooserFormats();
  EXPECT_EQ(offered.size(), 16);
  EXPECT_TRUE(offered.contains(AudioFormat{}));  // the default capture format is among them
  for (const AudioFormat& f : offered) EXPECT_TRUE(f.IsValid());
}

TEST(DeviceNamesTest, DefaultDeviceFirstAndNumbersOffByOne) {
  DeviceNames none;
  EXPECT_TRUE(none.Items().isEmpty());
  EXPECT_EQ(none.IndexOf(-1), -1);

  // The list shows the default device first, labelled with its name, then the devices in order.
  // IndexOf maps −1 to index 0 and device n to n+1; devices outside the list and −2 give −1.
  // DeviceOf maps back, turning index 0 into −1.
  DeviceNames one{"pulse", {"USB Audio"}};
  EXPECT_EQ(one.Items(), (QStringList{QStringLiteral("기본 장치 - pulse"), "USB Audio"}));
  EXPECT_EQ(one.IndexOf(-1), 0);
  EXPECT_EQ(one.IndexOf(0), 1);
  EXPECT_EQ(one.IndexOf(1), -1);   // not in the list
  EXPECT_EQ(one.IndexOf(-2), -1);  // no usable device
  EXPECT_EQ(DeviceNames::DeviceOf(0), -1);
  EXPECT_EQ(DeviceNames::DeviceOf(2), 1);
  EXPECT_EQ(DeviceNames::DeviceOf(-1), -1);
}

}  // namespace
