#include "db/data_module.h"
#include "db/query.h"
#include "db/shared_statements.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

namespace {

class ExecUpdateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    tdb.Attach(fdb);
    db::Query q(fdb);
    q.SetSQL("INSERT INTO VESPERMALLOW (OID, RECFILE, RECFILESIZE) VALUES (:OID, :F, 0)");
    for (const char* f : {"a.wav", "b.wav", "c.wav"}) {
      q.SetParam("OID", std::string("O") + f);
      q.SetParam("F", f);
      q.Exec();
    }
  }
  long long Count(const std::string& where) {
    return ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW WHERE " + where).AsInteger();
  }
  TestDatabase tdb;
  db::Database fdb;
};

TEST_F(ExecUpdateTest, ConditionLimitsTheRows) {
  EXPECT_TRUE(ExecUpdateWithParams(fdb, "VESPERMALLOW", "WHERE recfile = 'b.wav' ",
                         "SET etime = '2024-01-01 10:01:00', recfilesize = 4096 ", {}));
  EXPECT_EQ(Count("RECFILESIZE = 4096"), 1);
  EXPECT_EQ(Count("RECFILE = 'b.wav' AND ETIME = '2024-01-01 10:01:00'"), 1);
  EXPECT_FALSE(fdb.DefaultUpdateTransaction().Active());  // committed
}

TEST_F(ExecUpdateTest, EmptyOrStarConditionUpdatesEveryRow) {
  EXPECT_TRUE(ExecUpdateWithParams(fdb, "VESPERMALLOW", "", "SET recfilesize = 1 ", {}));
  EXPECT_EQ(Count("RECFILESIZE = 1"), 3);
  EXPECT_TRUE(ExecUpdateWithParams(fdb, "VESPERMALLOW", "* all rows", "SET recfilesize = 2 ", {}));
  EXPECT_EQ(Count("RECFILESIZE = 2"), 3);
}

TEST_F(ExecUpdateTest, ErrorsGiveFalse) {
  EXPECT_FALSE(ExecUpdateWithParams(fdb, "VESPERMALLOW", "WHERE nonsense", "SET recfilesize = 1 ", {}));
  EXPECT_FALSE(ExecUpdateWithParams(fdb, "NO_TABLE", "", "SET a = 1", {}));
  EXPECT_EQ(Count("RECFILESIZE = 1"), 0);
  EXPECT_TRUE(ExecUpdateWithParams(fdb, "VESPERMALLOW", "WHERE recfile = :F", "SET name = :N",
                                   {{"F", "c.wav"}, {"N", "'; DROP TABLE VESPERMALLOW; --"}}));
  EXPECT_EQ(Count("NAME = '''; DROP TABLE VESPERMALLOW; --'"), 1);
  fdb.Close();
  EXPECT_FALSE(ExecUpdateWithParams(fdb, "VESPERMALLOW", "", "SET recfilesize = 1 ", {}));
}

TEST(SharedStatements, DigitsOnly) {
  struct Case {
    std::string text;
    int length;
    std::string digits;
  };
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
  EXPECT_EQ(DigitsOnly(many, 0), std::string(126, '7'));
  EXPECT_EQ(DigitsOnly(many, 150), std::string(126, '7'));
}

TEST(SharedStatements, DaysBeforeAndDifference) {
  const QDateTime when(QDate(2024, 3, 31), QTime(10, 15));
  EXPECT_EQ(DaysBefore(when, 30), QDateTime(QDate(2024, 3, 1), QTime(10, 15)));
  EXPECT_EQ(DaysBefore(QDateTime(QDate(2024, 3, 1), QTime(0, 0)), 1), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
  EXPECT_DOUBLE_EQ(DateTimeDifference(QDateTime(QDate(2024, 1, 2), QTime(12, 0)), QDateTime(QDate(2024, 1, 1), QTime(0, 0))),
                   1.5);
}

TEST(SharedStatements, RecordingFilePath) {
  EXPECT_EQ(RecordingFilePath("/home/u/DataVoice", "20240101_1.wav"), "/home/u/DataVoice/20240101_1.wav");
  EXPECT_EQ(RecordingFilePath("/home/u/DataVoice", "/old/place/a.wav"), "/home/u/DataVoice/a.wav");
  EXPECT_EQ(RecordingFilePath("/home/u/DataVoice", "C:\\Rec\\b.wav"), "/home/u/DataVoice/b.wav");
  const QString long_folder = "/" + QString(200, 'd');
  EXPECT_EQ(RecordingFilePath(long_folder, "c.wav"), long_folder + "/c.wav");  // never cut
}

}  // namespace
