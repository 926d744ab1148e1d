/*
 * Exercises db::DataSet against a database made by TestDatabase: the fixture attaches one
 * connection in SetUp, rows go in directly through db::Query, and each dataset gets its statements
 * from ApplyTableStatements before Open. The tests trace the state and event order of Insert,
 * Edit, Cancel and Post, how each post reaches other connections, how a row is found again after
 * its key changes, how NULL and empty text are read and written, lazy fetching and navigation,
 * refresh, calculated fields, select parameters, failed posts, and what a dataset does when its
 * connection closes or is destroyed. ScalarOf reads back what the server stored, apart from any
 * dataset's buffers.
 */
#include "db/dataset.h"
#include "db/query.h"
#include "db/table_statements.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class DataSetTest : public ::testing::Test {
 protected:
  // The ASSERT stops the test before attaching when the database could not be made, so every test
  // body starts with fdb connected.
  void SetUp() override {
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    tdb.Attach(fdb);
  }

  // Rows straight into the call table through a query of its own.
  void AddCall(const std::string& oid, const std::string& name, const std::string& stime = "2024-01-01 10:00:00") {
    db::Query q(fdb);
    // RECFILESIZE is given as 0 explicitly; the other columns get whatever the table gives an
    // omitted column.
    q.SetSQL("INSERT INTO VESPERMALLOW (OID, NAME, STIME, RECFILESIZE) VALUES (:OID, :NAME, :STIME, 0)");
    q.SetParam("OID", oid);
    q.SetParam("NAME", name);
    q.SetParam("STIME", stime);
    q.Exec();
  }

  // The filter is empty ({}) and the default order is by OID, so rows come back in a known order
  // that Locate, Delete and RecNo checks rely on.
  void OpenCalls(db::DataSet& ds, const char* order = "ORDER BY OID") {
    ApplyTableStatements(ds, CallTableStatements(), {}, order);
    ds.Open();
  }

  TestDatabase tdb;
  db::Database fdb;
};

TEST_F(DataSetTest, StatesAndEventsThroughInsertEditCancelPost) {
  db::DataSet ds(fdb);
  std::vector<std::string> events;
  int counter = 0;
  ds.AfterOpen = [&](db::DataSet&) { events.push_back("AfterOpen"); };
  ds.AfterScroll = [&](db::DataSet&) { events.push_back("AfterScroll"); };
  // The counter makes the first inserted row's OID "R1", which is checked after Post.
  ds.OnNewRecord = [&](db::DataSet& d) {
    events.push_back("OnNewRecord");
    // The field default is already there when the handler runs.
    EXPECT_EQ(d.FieldByName("RECFILESIZE").AsString(), "0");
    d.FieldByName("OID").SetAsString("R" + std::to_string(++counter));
  };
  ds.BeforeEdit = [&](db::DataSet&) { events.push_back("BeforeEdit"); };
  ds.BeforePost = [&](db::DataSet&) { events.push_back("BeforePost"); };
  ds.AfterPost = [&](db::DataSet&) { events.push_back("AfterPost"); };
  std::vector<db::DataSetState> states;
  // Every state change is collected so the whole sequence can be compared once the edits are done.
  ds.OnStateChange = [&](db::DataSet&, db::DataSetState s) { states.push_back(s); };

  OpenCalls(ds);
  // Opening an empty result leaves the cursor at both Bof and Eof, and AfterScroll still fires
  // once after AfterOpen.
  EXPECT_EQ(ds.State(), db::DataSetState::Browse);
  EXPECT_TRUE(ds.IsEmpty());
  EXPECT_TRUE(ds.Eof());
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(events, (std::vector<std::string>{"AfterOpen", "AfterScroll"}));
  events.clear();

  ds.Insert();
  EXPECT_EQ(ds.State(), db::DataSetState::Insert);
  ds.FieldByName("NAME").SetAsString("kim");
  ds.Post();
  EXPECT_EQ(ds.State(), db::DataSetState::Browse);
  // Insert fires OnNewRecord rather than BeforeEdit, and Post fires BeforePost then AfterPost.
  EXPECT_EQ(events, (std::vector<std::string>{"OnNewRecord", "BeforePost", "AfterPost"}));
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "R1");
  EXPECT_EQ(ds.FieldByName("RECFILESIZE").AsInteger(), 0);
  events.clear();

  ds.Edit();
  EXPECT_EQ(ds.State(), db::DataSetState::Edit);
  ds.FieldByName("NAME").SetAsString("lee");
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "lee");
  // Cancel puts back the buffered value and nothing reached the table; of the hooked events only
  // BeforeEdit was recorded.
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "kim");
  EXPECT_EQ(ScalarOf(fdb, "SELECT NAME FROM VESPERMALLOW").AsString(), "kim");
  EXPECT_EQ(events, (std::vector<std::string>{"BeforeEdit"}));

  // Setting a field outside edit or insert is refused.
  EXPECT_THROW(ds.FieldByName("NAME").SetAsString("x"), db::DbError);
  // Five states: Browse from Open, Insert, Browse after Post, Edit, Browse after Cancel; Inactive
  // from Close comes later and is checked on its own.
  EXPECT_EQ(states, (std::vector<db::DataSetState>{db::DataSetState::Browse, db::DataSetState::Insert,
                                                    db::DataSetState::Browse, db::DataSetState::Edit,
                                                    db::DataSetState::Browse}));
  ds.Close();
  EXPECT_EQ(ds.State(), db::DataSetState::Inactive);
}

TEST_F(DataSetTest, EveryChangeIsCommittedAtOnce) {
  db::Database other;
  tdb.Attach(other);
  db::DataSet ds(fdb);
  OpenCalls(ds);
  ds.Insert();
  ds.FieldByName("OID").SetAsString("C1");
  ds.Post();
  // No update transaction is left active after Post, so the insert is already committed, which is
  // why the second connection counts the row.
  EXPECT_FALSE(fdb.DefaultUpdateTransaction().Active());
  EXPECT_EQ(ScalarOf(other, "SELECT COUNT(*) FROM VESPERMALLOW WHERE OID = 'C1'").AsInteger(), 1);

  ds.Edit();
  ds.FieldByName("NAME").SetAsString("park");
  ds.Post();
  EXPECT_EQ(ScalarOf(other, "SELECT NAME FROM VESPERMALLOW WHERE OID = 'C1'").AsString(), "park");

  // Delete commits the same way; removing the only row leaves the dataset empty.
  ds.Delete();
  EXPECT_EQ(ScalarOf(other, "SELECT COUNT(*) FROM VESPERMALLOW").AsInteger(), 0);
  EXPECT_TRUE(ds.IsEmpty());
}

TEST_F(DataSetTest, OldParametersFindTheRowWhenItsKeyChanges) {
  AddCall("A1", "one");
  AddCall("A2", "two");
  db::DataSet ds(fdb);
  OpenCalls(ds);
  ASSERT_TRUE(ds.Locate("OID", std::string("A1")));
  ds.Edit();
  // The update finds the row by its old OID "A1", so the same row becomes "B1" with its name kept
  // and "A2" is untouched.
  ds.FieldByName("OID").SetAsString("B1");
  ds.Post();
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW WHERE OID = 'A1'").AsInteger(), 0);
  EXPECT_EQ(ScalarOf(fdb, "SELECT NAME FROM VESPERMALLOW WHERE OID = 'B1'").AsString(), "one");
  EXPECT_EQ(ScalarOf(fdb, "SELECT NAME FROM VESPERMALLOW WHERE OID = 'A2'").AsString(), "two");

  // Delete goes by the identifier the row now has.
  ds.Delete();
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW").AsInteger(), 1);
  // After the delete the cursor moves to the remaining row.
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "A2");
}

TEST_F(DataSetTest, ItemRowsAreIdentifiedByOidAndKind) {
  db::Query q(fdb);
  // One query runs twice with new parameter values, making two rows that share OID "X" and differ
  // only in ITEMOID.
  q.SetSQL("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('X', :K, :D, 2)");
  q.SetParam("K", 1);
  q.SetParam("D", "group");
  q.Exec();
  q.SetParam("K", 2);
  q.SetParam("D", "state");
  q.Exec();
  db::DataSet ds(fdb);
  // Only the ITEMOID 2 row is listed; the checks below show the post changed that row and left its
  // ITEMOID 1 twin alone.
  ApplyTableStatements(ds, ItemTableStatements(), "WHERE ITEMOID = 2");
  ds.Open();
  ds.Edit();
  ds.FieldByName("DOC").SetAsString("renamed");
  ds.Post();
  EXPECT_EQ(ScalarOf(fdb, "SELECT DOC FROM ITEMS WHERE ITEMOID = 1").AsString(), "group");
  EXPECT_EQ(ScalarOf(fdb, "SELECT DOC FROM ITEMS WHERE ITEMOID = 2").AsString(), "renamed");
  // OFFICEID, never set by the insert above, is still NULL after the update.
  EXPECT_TRUE(ScalarOf(fdb, "SELECT OFFICEID FROM ITEMS WHERE ITEMOID = 2").IsNull());
}

TEST_F(DataSetTest, EmptyTextsAreStoredAsEmptyStringsAndNullReadsAsEmpty) {
  db::DataSet ds(fdb);
  OpenCalls(ds);
  ds.Insert();
  ds.FieldByName("OID").SetAsString("E1");
  ds.FieldByName("NAME").SetAsString("");
  // Text columns not set are written as empty strings: the NULL count over four columns is 0, and
  // NAME and TELNO both read back as ''.
  ds.Post();  // every other text column untouched
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW WHERE NAME IS NULL OR STATE IS NULL OR MEMO1 IS NULL "
                          "OR BIGO3 IS NULL").AsInteger(), 0);
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW WHERE NAME = '' AND TELNO = ''").AsInteger(), 1);

  db::Query q(fdb);
  // Reopen is needed for the dataset to see this row; its NULLs then report IsNull while AsString
  // gives "", AsInteger 0 and AsFloat 0.0.
  q.SetSQL("INSERT INTO VESPERMALLOW (OID) VALUES ('N1')");  // NULLs written by someone else
  q.Exec();
  ds.Reopen();
  ASSERT_TRUE(ds.Locate("OID", std::string("N1")));
  EXPECT_TRUE(ds.FieldByName("NAME").IsNull());
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "");
  EXPECT_EQ(ds.FieldByName("RECFILESIZE").AsInteger(), 0);
  EXPECT_EQ(ds.FieldByName("RECFILESIZE").AsFloat(), 0.0);
  EXPECT_EQ(ds.FieldByName("MEMO1").AsString(), "");
}

TEST_F(DataSetTest, KoreanTextAndMemosRoundTripByteExact) {
  const std::string name = Cp(u"홍길동");
  const std::string office = Cp(u"똠방각하 주식회사 (ㄱ~ㅎ)");
  std::string memo = Cp(u"첫 줄 메모\r\n둘째 줄: 뷁 햏 쓩");
  memo += std::string(70000, 'x');  // longer than one blob segment
  // The three syllables take six bytes, two each, which the OCTET_LENGTH check at the end relies
  // on.
  ASSERT_EQ(name.size(), 6u);
  {
    db::DataSet ds(fdb);
    OpenCalls(ds);
    ds.Insert();
    ds.FieldByName("OID").SetAsString("K1");
    ds.FieldByName("NAME").SetAsString(name);
    ds.FieldByName("OFFICE").SetAsString(office);
    ds.FieldByName("MEMO1").SetAsString(memo);
    ds.Post();
  }
  // Reading through a second connection and a fresh dataset shows the bytes came from the server,
  // not from the first dataset's buffers.
  db::Database other;
  tdb.Attach(other);
  db::DataSet ds(other);
  OpenCalls(ds);
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), name);
  EXPECT_EQ(ds.FieldByName("OFFICE").AsString(), office);
  EXPECT_EQ(ds.FieldByName("MEMO1").AsString(), memo);
  // AsQString decodes the stored bytes back to the original text.
  EXPECT_EQ(ds.FieldByName("NAME").AsQString(), QStringLiteral("홍길동"));
  // Found by the same bytes as a parameter.
  EXPECT_EQ(ScalarOf(other, "SELECT COUNT(*) FROM VESPERMALLOW WHERE OCTET_LENGTH(NAME) = 6").AsInteger(), 1);
}

TEST_F(DataSetTest, NavigationFetchesLazilyAndCountsOnTheServer) {
  db::Query q(fdb);
  q.SetSQL("INSERT INTO VESPERMALLOW (OID, NAME) VALUES (:OID, :NAME)");
  q.SetAutoCommit(false);  // one commit for the lot
  for (int i = 0; i < 500; ++i) {
    char oid[8];
    // "N%03d" gives N000 to N499, so OID order matches i and row i has NAME equal to i.
    std::snprintf(oid, sizeof oid, "N%03d", i);
    q.SetParam("OID", std::string(oid));
    q.SetParam("NAME", std::to_string(i));
    q.Exec();
  }
  fdb.DefaultUpdateTransaction().Commit();
  db::DataSet ds(fdb);
  OpenCalls(ds);
  // Opening fetches one row; RecordCount gets 500 without fetching more, as FetchedCount staying
  // at 1 shows.
  EXPECT_EQ(ds.FetchedCount(), 1);
  EXPECT_EQ(ds.RecordCount(), 500);
  EXPECT_EQ(ds.FetchedCount(), 1);
  EXPECT_TRUE(ds.Bof());
  ds.Next();
  ds.Next();
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N002");
  // RecNo counts from zero: two Next calls from the first row give 2.
  EXPECT_EQ(ds.RecNo(), 2);
  ds.Prior();
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N001");
  ds.First();
  EXPECT_TRUE(ds.Bof());
  // Prior on the first row keeps it current and stays at Bof.
  ds.Prior();
  EXPECT_TRUE(ds.Bof());
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N000");
  ds.Last();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N499");
  // Last fetches everything; Next past the end keeps the last row current with Eof set.
  EXPECT_TRUE(ds.AllFetched());
  ds.Next();
  EXPECT_TRUE(ds.Eof());
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N499");

  // Locate reaches rows not fetched yet; a miss leaves the cursor alone.
  ds.Reopen();
  // After Reopen only one row is held, so Locate fetches forward until N321 (row 321) matches and
  // stops there, under 500.
  ASSERT_TRUE(ds.Locate("NAME", std::string("321")));
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N321");
  EXPECT_LT(ds.FetchedCount(), 500);
  EXPECT_FALSE(ds.Locate("NAME", std::string("nobody")));
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "N321");
  // With the third argument true, the lowercase field name and value still find N007.
  EXPECT_TRUE(ds.Locate("oid", std::string("n007"), true));
  EXPECT_EQ(ds.RecNo(), 7);

  // A forward-only walk keeps one row.
  db::DataSet walk(fdb);
  // A unidirectional walk still visits all 500 rows by Next, but Prior throws.
  walk.SetUniDirectional(true);
  walk.SetSelectSQL("SELECT OID FROM VESPERMALLOW ORDER BY OID");
  walk.Open();
  int rows = 0;
  for (; !walk.Eof(); walk.Next()) ++rows;
  EXPECT_EQ(rows, 500);
  EXPECT_THROW(walk.Prior(), db::DbError);
}

TEST_F(DataSetTest, RefreshRereadsTheCurrentRow) {
  AddCall("F1", "before");
  AddCall("F2", "other");
  db::DataSet ds(fdb);
  OpenCalls(ds);
  db::Database other;
  tdb.Attach(other);
  db::Query q(other);
  q.SetSQL("UPDATE VESPERMALLOW SET NAME = :N WHERE OID = 'F1'");
  q.SetParam("N", Cp(u"나중"));
  q.Exec();
  // Another connection's update is not seen until Refresh rereads the current row, which also
  // keeps the cursor at RecNo 0.
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "before");
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), Cp(u"나중"));
  EXPECT_EQ(ds.RecNo(), 0);

  // A row someone deleted leaves the list on refresh.
  q.SetSQL("DELETE FROM VESPERMALLOW WHERE OID = 'F1'");
  q.Exec();
  // Once F1 is deleted elsewhere, Refresh drops it from the list: F2 becomes current and only one
  // row is held.
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "F2");
  EXPECT_EQ(ds.FetchedCount(), 1);
}

TEST_F(DataSetTest, CalculatedFieldsAndSelectParameters) {
  AddCall("P1", "a", "2024-03-01 10:00:00");
  AddCall("P2", "b", "2024-03-02 10:00:00");
  AddCall("P3", "c", "2024-03-03 10:00:00");
  db::DataSet ds(fdb);
  // With STIME >= "2024-03-02" only P2 and P3 qualify, and DESC puts P3 first.
  ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME >= :FROM", "ORDER BY STIME DESC");
  ds.SetParam("FROM", std::string("2024-03-02"));
  // LABEL is no table column; OnCalcFields fills it for each current row, and again after Post,
  // giving "P2/bb".
  ds.AddCalculatedField("LABEL");
  ds.OnCalcFields = [](db::DataSet& d) {
    d.FieldByName("LABEL").SetAsString(d.FieldByName("OID").AsString() + "/" + d.FieldByName("NAME").AsString());
  };
  ds.Open();
  EXPECT_EQ(ds.RecordCount(), 2);
  EXPECT_EQ(ds.FieldByName("LABEL").AsString(), "P3/c");
  ds.Next();
  EXPECT_EQ(ds.FieldByName("LABEL").AsString(), "P2/b");
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("bb");
  ds.Post();
  EXPECT_EQ(ds.FieldByName("LABEL").AsString(), "P2/bb");
}

TEST_F(DataSetTest, UserTextStaysDataNeverSql) {
  // The text goes only through parameters: the filter finds nothing, the insert stores it as
  // typed, and MEMBER still exists with exactly one row.
  const std::string evil = "'; DROP TABLE MEMBER; --";
  db::DataSet ds(fdb);
  ApplyTableStatements(ds, MemberTableStatements(), "WHERE NAME = :NAME");
  ds.SetParam("NAME", evil);
  ds.Open();
  EXPECT_TRUE(ds.IsEmpty());
  ds.Insert();
  ds.FieldByName("OID").SetAsString("M1");
  ds.FieldByName("NAME").SetAsString(evil);
  ds.Post();
  ds.Reopen();
  ASSERT_FALSE(ds.IsEmpty());
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), evil);
  EXPECT_TRUE(ds.Locate("NAME", evil));
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM MEMBER").AsInteger(), 1);
}

TEST_F(DataSetTest, FailedPostKeepsTheRowBeingEdited) {
  db::DataSet ds(fdb);
  OpenCalls(ds);
  ds.BeforePost = [](db::DataSet& d) {
    // Throwing in BeforePost aborts Post and leaves the dataset in Insert with the entered values
    // kept.
    if (d.FieldByName("NAME").AsString().empty()) throw db::DbError("name required");
  };
  ds.Insert();
  ds.FieldByName("OID").SetAsString("V1");
  EXPECT_THROW(ds.Post(), db::DbError);
  EXPECT_EQ(ds.State(), db::DataSetState::Insert);
  // The server refuses a value wider than the column; nothing half-done stays behind.
  ds.FieldByName("NAME").SetAsString("ok");
  ds.FieldByName("INOUT").SetAsString("much too long for four bytes");
  EXPECT_THROW(ds.Post(), db::DbError);
  EXPECT_EQ(ds.State(), db::DataSetState::Insert);
  // After the server refuses the row, no update transaction is left open.
  EXPECT_FALSE(fdb.DefaultUpdateTransaction().Active());
  ds.FieldByName("INOUT").SetAsString(Cp(u"수신"));
  ds.Post();
  EXPECT_EQ(ScalarOf(fdb, "SELECT COUNT(*) FROM VESPERMALLOW").AsInteger(), 1);
  // Insert then Cancel drops the unposted row, so still only one row is held.
  ds.Insert();
  ds.Cancel();
  EXPECT_EQ(ds.FetchedCount(), 1);
  EXPECT_THROW(ds.FieldByName("RECFILESIZE").SetAsString("12"), db::DbError);  // browse state
  ds.Edit();
  // In Edit a value that is not a number is refused for the integer column.
  EXPECT_THROW(ds.FieldByName("RECFILESIZE").SetAsString("twelve"), db::DbError);
}

TEST_F(DataSetTest, ClosingTheConnectionClosesItsDatasets) {
  AddCall("Z1", "z");
  db::DataSet ds(fdb);
  OpenCalls(ds);
  // Closing the connection deactivates its dataset, and Open is refused until the connection opens
  // again.
  fdb.Close();
  EXPECT_FALSE(ds.Active());
  EXPECT_THROW(ds.Open(), db::DbError);
  fdb.Open();
  ds.Open();
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "Z1");
}

}  // namespace

namespace {

TEST(DataSetLifetime, ADatasetMayOutliveItsDatabase) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  auto fdb = std::make_unique<db::Database>();
  tdb.Attach(*fdb);
  db::DataSet ds(*fdb);
  ds.SetSelectSQL("SELECT * FROM FTITLE");
  ds.Open();
  db::Query q(*fdb);
  q.SetSQL("SELECT * FROM FTITLE");
  q.Exec();
  // Destroying the connection while ds and q still refer to it leaves the dataset inactive and the
  // query at Eof.
  fdb.reset();
  EXPECT_FALSE(ds.Active());
  EXPECT_TRUE(q.Eof());
}

}  // namespace
