/*
 * Checks the plain helpers of the shared statements: digit extraction with a length bound, date
 * arithmetic in days, and building a recording path from a folder and a stored file name. Each
 * test feeds literal inputs and compares them with expected values.
 */
#include "db/data_module.h"
#include "db/query.h"
#include "db/shared_statements.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

namespace {

TEST(SharedStatements, DigitsOnly) {
  struct Case {
    std::string text;
    int length;
    std::string digits;
  };
  // Length 4 keeps three digits, so a positive length allows one digit fewer than its value; zero
  // and negative lengths apply only the general cap. An embedded NUL ends the text, and non-ASCII
  // characters are skipped like letters.
  const Case cases[] = {
      {"02-1234-5678", 0, "0212345678"},
      {"(031) 555 0101", 0, "0315550101"},
      {"010 one 2 three 34", -5, "010234"},
      {"02-12", 4, "021"},
      {Cp(u"집 02)333-4444 번"), 0, "023334444"},
      {std::string("12\0" "34", 5), 0, "12"},
      {"", 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(DigitsOnly(c.text, c.length), c.digits) << c.text;
  const std::string many(200, '7');
  // 200 sevens come back as 126 sevens whether the length is 0 or 150, so 126 digits is the cap.
  EXPECT_EQ(DigitsOnly(many, 0), std::string(126, '7'));
  EXPECT_EQ(DigitsOnly(many, 150), std::string(126, '7'));
}

TEST(SharedStatements, DaysBeforeAndDifference) {
  const QDateTime when(QDate(2024, 3, 31), QTime(10, 15));
  // Subtracting whole days keeps the time of day; 2024 is a leap year, so one day before March 1
  // is February 29.
  EXPECT_EQ(DaysBefore(when, 30), QDateTime(QDate(2024, 3, 1), QTime(10, 15)));
  EXPECT_EQ(DaysBefore(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 1), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  // The result is the first argument minus the second, in days: 36 hours gives 1.5.
  EXPECT_DOUBLE_EQ(DateTimeDifference(QDateTime(QDate(2024, 1, 2), QTime(12, 0)), QDateTime(QDate(2024, 1, 1), QTime(0, 0))),
                   1.5);
}

TEST(SharedStatements, RecordingFilePath) {
  EXPECT_EQ(RecordingFilePath("/home/u/DataVoice", "20240101_1.wav"), "/home/u/DataVoice/20240101_1.wav");
  // Only the file name of the stored value is kept, whether it was written with slashes or
  // backslashes.
  EXPECT_EQ(RecordingFilePath("/home/u/DataVoice", "/old/place/a.wav"), "/home/u/DataVoice/a.wav");
  EXPECT_EQ(RecordingFilePath("/home/u/DataVoice", "C:\\Rec\\b.wav"), "/home/u/DataVoice/b.wav");
  const QString long_folder = "/" + QString(200, 'd');
  EXPECT_EQ(RecordingFilePath(long_folder, "c.wav"), long_folder + "/c.wav");  // never cut
}

}  // namespace
