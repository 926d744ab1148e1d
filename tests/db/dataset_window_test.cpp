// A dataset with a row window: bounded memory over a result larger than the window, and the same
// rows when dropped ones are read again, whatever others change meanwhile.

#include "db/dataset.h"
#include "db/dataset_table_model.h"
#include "db/query.h"
#include "db/table_statements.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string OidOf(int i) {
  char oid[12];
  std::snprintf(oid, sizeof oid, "W%05d", i);
  return oid;
}

class DataSetWindowTest : public ::testing::Test {
 protected:
  static constexpr int kRows = 3000;

  void SetUp() override {
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    tdb.Attach(fdb);
    fdb.ExecuteImmediate(
        "EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " + std::to_string(kRows) +
        ") DO BEGIN INSERT INTO VESPERMALLOW (OID, NAME, RECFILESIZE) VALUES ('W' || LPAD(CAST(:I AS VARCHAR(6)), 5, "
        "'0'), 'name ' || CAST(:I AS VARCHAR(6)), :I); I = I + 1; END END");
    ApplyTableStatements(ds, CallTableStatements(), {}, "ORDER BY OID");
    ds.SetRowWindow(1024);
  }

  // A change from another program, committed at once.
  void ChangeElsewhere(const std::string& sql) {
    db::Database other;
    tdb.Attach(other);
    db::Query q(other);
    q.SetSQL(sql);
    q.Exec();
  }

  TestDatabase tdb;
  db::Database fdb;
  db::DataSet ds{fdb};
};

TEST_F(DataSetWindowTest, MemoryStaysBoundedAndRowsReadAgainAreTheSameRows) {
  DataSetTableModel model(ds);
  ds.Open();
  model.SetColumns({"OID", "NAME"});
  while (model.canFetchMore()) model.fetchMore();
  ASSERT_EQ(model.rowCount(), kRows);
  EXPECT_LE(ds.HeldRowCount(), 1024 + 512);

  // New rows of others that would sort first do not shift what the window reads again.
  ChangeElsewhere("INSERT INTO VESPERMALLOW (OID, NAME) VALUES ('A0', 'newcomer')");
  ChangeElsewhere("DELETE FROM VESPERMALLOW WHERE OID = 'W00001'");
  for (int row : {0, 1, 2, 1500, 2999, 700}) {
    EXPECT_EQ(model.data(model.index(row, 0)).toString().toStdString(), OidOf(row)) << row;
    EXPECT_EQ(model.data(model.index(row, 1)).toString().toStdString(), "name " + std::to_string(row)) << row;
  }
  EXPECT_EQ(ds.RecordCount(), kRows);
  // Walking every row back to the first through the cursor.
  ds.Last();
  for (int row = kRows - 1; row >= 0; --row) {
    ASSERT_EQ(ds.FieldByName("OID").AsString(), OidOf(row));
    ds.Prior();
  }
  EXPECT_LE(ds.HeldRowCount(), 1024 + 512);
  // And forward again to the last.
  for (int row = 0; row < kRows; ++row) {
    ASSERT_EQ(ds.FieldByName("OID").AsString(), OidOf(row));
    ds.Next();
  }
  EXPECT_TRUE(ds.Eof());

  // Reopening sees the database as it is now.
  ds.Reopen();
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "A0");
  EXPECT_EQ(ds.RecordCount(), kRows);
}

TEST_F(DataSetWindowTest, ChangesMadeThroughItSurviveScrollingAwayAndBack) {
  ds.Open();
  ASSERT_TRUE(ds.MoveTo(5));
  ds.Edit();
  ds.FieldByName("NAME").SetAsString(Cp(u"고친 이름"));
  ds.Post();
  ASSERT_TRUE(ds.MoveTo(10));
  ds.Delete();  // row 10 is now W00011
  EXPECT_EQ(ds.FieldByName("OID").AsString(), OidOf(11));
  EXPECT_THROW(ds.Append(), db::DbError);

  ds.Last();  // rows 5 and 10 are dropped on the way
  EXPECT_EQ(ds.RecNo(), kRows - 2);
  ASSERT_TRUE(ds.MoveTo(5));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), Cp(u"고친 이름"));
  ASSERT_TRUE(ds.MoveTo(10));
  EXPECT_EQ(ds.FieldByName("OID").AsString(), OidOf(11));

  // Refresh reads what another program committed since the search began (the editor's save).
  ChangeElsewhere("UPDATE VESPERMALLOW SET NAME = 'saved elsewhere' WHERE OID = 'W00012'");
  ASSERT_TRUE(ds.MoveTo(11));
  ds.Refresh();
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "saved elsewhere");
  ds.Last();
  ASSERT_TRUE(ds.MoveTo(11));
  EXPECT_EQ(ds.FieldByName("NAME").AsString(), "saved elsewhere");

  // Locate finds a row whose page was dropped, and a row not fetched yet after a reopen.
  ds.Last();
  ASSERT_TRUE(ds.Locate("OID", std::string(OidOf(7))));
  EXPECT_EQ(ds.RecNo(), 7);
  EXPECT_FALSE(ds.Locate("OID", std::string(OidOf(10))));
  ds.Reopen();
  ASSERT_TRUE(ds.Locate("OID", std::string(OidOf(2500))));
  EXPECT_EQ(ds.RecNo(), 2499);  // W00010 is gone
  EXPECT_EQ(ds.FieldByName("RECFILESIZE").AsInteger(), 2500);
}

TEST_F(DataSetWindowTest, SeekingByTheOrderBoundGivesTheSameRowsAcrossTies) {
  // Runs of 700 rows share a start time, so ties cross page boundaries; a few rows are past the
  // upper bound and never listed.
  for (int run = 0; run * 700 < kRows; ++run)
    fdb.ExecuteImmediate("UPDATE VESPERMALLOW SET STIME = '2024-01-0" + std::to_string(run + 1) +
                         " 10:00:00' WHERE OID >= '" + OidOf(run * 700) + "' AND OID < '" + OidOf((run + 1) * 700) + "'");
  fdb.ExecuteImmediate("UPDATE VESPERMALLOW SET STIME = '2025-01-01 00:00:00' WHERE OID IN ('W00005', 'W02999')");
  ApplyTableStatements(ds, CallTableStatements(), "WHERE STIME <= :STO", "ORDER BY STIME DESC");
  ds.SetParam("STO", std::string("2024-12-31 23:59:59"));
  ds.SetRowWindowSeek("STIME", "STO");
  ds.Open();
  std::vector<std::string> first_pass;
  for (; !ds.Eof(); ds.Next()) first_pass.push_back(ds.FieldByName("OID").AsString());
  ASSERT_EQ(first_pass.size(), static_cast<std::size_t>(kRows - 2));
  EXPECT_LE(ds.HeldRowCount(), 1024 + 512);
  ChangeElsewhere("INSERT INTO VESPERMALLOW (OID, STIME) VALUES ('X0', '2024-01-05 10:00:00')");

  // Back to the top, and forward again from the middle of a run of ties.
  for (int row = kRows - 3; row >= 0; --row) {
    ASSERT_TRUE(ds.MoveTo(row));
    ASSERT_EQ(ds.FieldByName("OID").AsString(), first_pass[static_cast<std::size_t>(row)]) << row;
  }
  ds.Last();
  for (int row = 1600; row < kRows - 2; ++row) {
    ASSERT_TRUE(ds.MoveTo(row));
    ASSERT_EQ(ds.FieldByName("OID").AsString(), first_pass[static_cast<std::size_t>(row)]) << row;
  }
  EXPECT_LE(ds.HeldRowCount(), 1024 + 512);
}

// With a row key the window keeps no snapshot: the oldest snapshot on the server moves on while it
// is open, and dropped rows are read again by their record handles (values of now; a row deleted
// since comes back empty; rows others add do not shift positions).
TEST_F(DataSetWindowTest, WithARowKeyNothingIsHeldBackAndRowsAreReadAgainByTheirKeys) {
  db::Database other;
  tdb.Attach(other);
  auto commits_elsewhere = [&](int count) {
    for (int i = 0; i < count; ++i) {
      db::Query q(other);
      q.SetSQL("UPDATE VESPERMALLOW SET RECFILESIZE = RECFILESIZE WHERE OID = 'W00000'");
      q.Exec();
    }
  };
  auto held_back = [&] {
    return ScalarOf(other, "SELECT MON$NEXT_TRANSACTION - MON$OLDEST_SNAPSHOT FROM MON$DATABASE").AsInteger();
  };
  ds.SetRowWindowKey(kRowKeyField, CallTableStatements().keyed_select);
  DataSetTableModel model(ds);
  ds.Open();
  model.SetColumns({"OID", "NAME"});
  while (model.canFetchMore()) model.fetchMore();
  ASSERT_EQ(model.rowCount(), kRows);
  EXPECT_LE(ds.HeldRowCount(), 1024 + 512);
  commits_elsewhere(200);
  EXPECT_LT(held_back(), 50);

  ChangeElsewhere("INSERT INTO VESPERMALLOW (OID, NAME) VALUES ('A0', 'newcomer')");
  ChangeElsewhere("DELETE FROM VESPERMALLOW WHERE OID = 'W00001'");
  ChangeElsewhere("UPDATE VESPERMALLOW SET NAME = 'renamed' WHERE OID = 'W00002'");
  for (int row : {0, 1500, 2999, 700, 3}) {
    EXPECT_EQ(model.data(model.index(row, 0)).toString().toStdString(), OidOf(row)) << row;
    EXPECT_EQ(model.data(model.index(row, 1)).toString().toStdString(), "name " + std::to_string(row)) << row;
  }
  EXPECT_EQ(model.data(model.index(2, 1)).toString().toStdString(), "renamed");
  EXPECT_EQ(model.data(model.index(1, 0)).toString().toStdString(), "");
  // Changes through the dataset still reach exactly their row.
  ASSERT_TRUE(ds.MoveTo(5));
  ds.Edit();
  ds.FieldByName("NAME").SetAsString("edited here");
  ds.Post();
  EXPECT_EQ(ScalarOf(other, "SELECT NAME FROM VESPERMALLOW WHERE OID = 'W00005'").AsString(), "edited here");

  // Without a key the window's snapshot holds every version since it opened.
  db::DataSet plain(fdb);
  ApplyTableStatements(plain, CallTableStatements(), {}, "ORDER BY OID");
  plain.SetRowWindow(1024);
  plain.Open();
  commits_elsewhere(200);
  EXPECT_GE(held_back(), 200);
}

}  // namespace
