#include "db/data_module.h"
#include "db/missed_calls.h"
#include "db/query.h"
#include "db/record_id.h"
#include "db/schema_upgrade.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class MissedCallsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tdb_.ok()) << tdb_.error().toStdString(); }

  std::string AddCall(const std::string& stime, const char16_t* inout, const char16_t* state, const std::string& telno,
                      const char16_t* name = u"") {
    const std::string oid = MakeRecordId(++counter_);
    db::Query insert(dm_.fdbTel);
    insert.SetSQL(
        "INSERT INTO VESPERMALLOW (OID, INOUT, STATE, TELNO, STIME, ETIME, RECFILESIZE, NAME) "
        "VALUES (:OID, :INOUT, :STATE, :TELNO, :STIME, :STIME, 0, :NAME)");
    insert.SetParam("OID", oid);
    insert.SetParam("INOUT", Cp(inout));
    insert.SetParam("STATE", Cp(state));
    insert.SetParam("TELNO", telno);
    insert.SetParam("STIME", stime);
    insert.SetParam("NAME", Cp(name));
    insert.Exec();
    return oid;
  }
  std::string AddMissed(const std::string& stime, const std::string& telno, const char16_t* name = u"") {
    return AddCall(stime, u"수신", u"부재중", telno, name);
  }

  TestDatabase tdb_;
  TDm dm_;
  int counter_ = 0;
};

// Each case on a number of its own, so all live in one database as they would on a desk.
struct ReturnCase {
  const char* what;
  std::string missed_number;
  struct Later {
    const char* stime;
    const char16_t* inout;
    const char16_t* state;
    std::string telno;
  };
  std::vector<Later> others;
  int unreturned;  // missed calls of that number still waiting
};

TEST_F(MissedCallsTest, ReturnedByALaterOutgoingOrAnsweredCallOfTheSameDigits) {
  const std::vector<ReturnCase> cases = {
      {"called back, typed another way", "  02)111-1111", {{"2026-12-16 10:05:00", u"발신", u"", "02-111-1111"}}, 0},
      {"answered when they rang again", "010)2222-2222", {{"2026-12-16 10:05:00", u"수신", u"", "01022222222"}}, 0},
      {"answered, in a state of the pick list", "  02)333-3333", {{"2026-12-16 10:05:00", u"수신", u"상담", "023333333"}}, 0},
      {"missed again", "  02)444-4444", {{"2026-12-16 10:05:00", u"수신", u"부재중", "  02)444-4444"}}, 2},
      {"the call back came before", "  02)555-5555", {{"2026-12-16 09:55:00", u"발신", u"", "  02)555-5555"}}, 1},
      {"another number called", "  02)666-6666", {{"2026-12-16 10:05:00", u"발신", u"", "  02)666-6667"}}, 1},
      {"a longer number is another number", "  02)777-7777", {{"2026-12-16 10:05:00", u"발신", u"", "0277777770"}}, 1},
      {"direction other", "  02)888-8888", {{"2026-12-16 10:05:00", u"기타", u"", "  02)888-8888"}}, 1},
      {"nothing after it", "  02)999-9999", {}, 1},
  };
  int waiting = 0;
  for (const ReturnCase& c : cases) {
    AddMissed("2026-12-16 10:00:00", c.missed_number);
    for (const auto& later : c.others) AddCall(later.stime, later.inout, later.state, later.telno);
    waiting += c.unreturned;
  }
  AddMissed("2026-12-16 10:00:00", "");  // withheld: nobody to call back
  for (const ReturnCase& c : cases)
    EXPECT_EQ(UnreturnedMissedCallCount(dm_.fdbTel, c.missed_number), c.unreturned) << c.what;
  EXPECT_EQ(UnreturnedMissedCallCount(dm_.fdbTel), waiting);
  EXPECT_EQ(UnreturnedMissedCallers(dm_.fdbTel).size(), 6u);
  EXPECT_EQ(UnreturnedMissedCallCount(dm_.fdbTel, "no digits"), 0);

  // The statistics' view: every missed call, the withheld one and the returned ones too.
  EXPECT_EQ(ScalarOf(dm_.fdbTel, "SELECT COUNT(*) FROM (" + MissedCallsSelectSql() + ")").AsInteger(), 11);
  EXPECT_EQ(ScalarOf(dm_.fdbTel, "SELECT CALLED_BACK_AT FROM (" + MissedCallsSelectSql("m.TELNO = '  02)111-1111'") + ")")
                .AsString(),
            "2026-12-16 10:05:00");
  EXPECT_TRUE(ScalarOf(dm_.fdbTel, "SELECT CALLED_BACK_AT FROM (" + MissedCallsSelectSql("m.TELNO = '  02)999-9999'") + ")")
                  .IsNull());
}

TEST_F(MissedCallsTest, ListedByNumberNewestFirstWithTheCustomerOfToday) {
  AddMissed("2026-12-16 09:00:00", "  02)123-4567", u"김철수");
  AddMissed("2026-12-16 11:00:00", "02-123-4567");
  AddMissed("2026-12-16 10:00:00", "010)9876-5432", u"이영희");
  AddCall("2026-12-16 12:00:00", u"수신", u"", "010)1111-2222");  // no missed call at all

  auto callers = UnreturnedMissedCallers(dm_.fdbTel);
  ASSERT_EQ(callers.size(), 2u);
  EXPECT_EQ(callers[0].digits, "021234567");
  EXPECT_EQ(callers[0].telno, "02-123-4567");  // as the newest call stored it
  EXPECT_EQ(callers[0].times, 2);
  EXPECT_EQ(callers[0].first_time, "2026-12-16 09:00:00");
  EXPECT_EQ(callers[0].last_time, "2026-12-16 11:00:00");
  EXPECT_EQ(callers[0].name, "");  // the newest call had no customer
  EXPECT_EQ(callers[1].name, Cp(u"이영희"));
  EXPECT_EQ(callers[1].times, 1);

  // A customer entered since the call is who is called back.
  db::Query member(dm_.fdbTel);
  member.SetSQL("INSERT INTO MEMBER (OID, NAME, OFFICE, TELNO) VALUES ('m1', :NAME, :OFFICE, '  02)123-4567')");
  member.SetParam("NAME", Cp(u"박민수"));
  member.SetParam("OFFICE", Cp(u"한빛상사"));
  member.Exec();
  callers = UnreturnedMissedCallers(dm_.fdbTel);
  EXPECT_EQ(callers[0].name, Cp(u"박민수"));
  EXPECT_EQ(callers[0].office, Cp(u"한빛상사"));
}

// Marks are kept in the shared database: what one desk marks is gone from every desk's list; a
// call missed after what the user saw stays.
TEST_F(MissedCallsTest, MarkedOnOneDeskReturnedOnEvery) {
  db::Database other_desk;
  tdb_.Attach(other_desk);
  AddMissed("2026-12-16 09:00:00", "  02)123-4567");
  const std::string seen = "2026-12-16 09:30:00";
  AddMissed(seen, "021234567");
  AddMissed("2026-12-16 09:45:00", "  02)123-4567");  // came in while the user looked
  ASSERT_EQ(UnreturnedMissedCallers(other_desk).at(0).times, 3);

  EXPECT_EQ(MarkMissedCallsReturned(other_desk, "021234567", seen, QDateTime({2026, 12, 16}, {9, 50})), 2);
  EXPECT_EQ(MarkMissedCallsReturned(other_desk, "021234567", seen), 0);  // marked already: nothing twice
  const auto callers = UnreturnedMissedCallers(dm_.fdbTel);
  ASSERT_EQ(callers.size(), 1u);
  EXPECT_EQ(callers[0].times, 1);
  EXPECT_EQ(callers[0].first_time, "2026-12-16 09:45:00");
  EXPECT_EQ(ScalarOf(dm_.fdbTel, "SELECT MIN(MARKED_AT) FROM (" + MissedCallsSelectSql() + ")").AsString(),
            "2026-12-16 09:50:00");
  EXPECT_EQ(MarkMissedCallsReturned(dm_.fdbTel, "", "2026-12-31 00:00:00"), 0);
}

// An older database gets the marks' table and the indexes at its first connection, and the rule
// runs on it.
TEST_F(MissedCallsTest, AnOlderDatabaseGetsWhatTheRuleNeeds) {
  for (const char* ddl : {"DROP TABLE MISSED_CALL_MARK", "DROP INDEX VESPERMALLOW_TELNO_DIGITS", "DROP INDEX VESPERMALLOW_STATE"})
    dm_.fdbTel.ExecuteImmediate(ddl);
  EXPECT_THROW(UnreturnedMissedCallers(dm_.fdbTel), db::DbError);
  UpgradeSchema(dm_.fdbTel);
  AddMissed("2026-12-16 09:00:00", "  02)123-4567");
  EXPECT_EQ(UnreturnedMissedCallCount(dm_.fdbTel, "021234567"), 1);
  for (const char* index : {"VESPERMALLOW_TELNO_DIGITS", "VESPERMALLOW_STATE"})
    EXPECT_EQ(ScalarOf(dm_.fdbTel, std::string("SELECT COUNT(*) FROM RDB$INDICES WHERE RDB$INDEX_NAME = '") + index + "'")
                  .AsInteger(),
              1)
        << index;
}

}  // namespace
