/*
 * Drives DataSetTableModel over a real dataset of 600 rows. It checks that the model fetches rows
 * in blocks only when asked, maps cells and header captions, and follows deletes, inserts and
 * close on the dataset. Rows are inserted in one transaction, the dataset is opened, and the model
 * is read at each step.
 */
#include "db/dataset.h"
#include "db/dataset_table_model.h"
#include "db/query.h"
#include "db/table_statements.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

namespace {

TEST(DataSetTableModel, FetchesAsTheViewAsksAndFollowsChanges) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  db::Database fdb;
  tdb.Attach(fdb);
  db::Query q(fdb);
  q.SetSQL("INSERT INTO VESPERMALLOW (OID, NAME, RECFILESIZE) VALUES (:OID, :NAME, :S)");
  q.SetAutoCommit(false);  // one commit for the lot
  for (int i = 0; i < 600; ++i) {
    char oid[8];
    // T%03d gives T000 to T599, so ORDER BY OID keeps the insertion order.
    std::snprintf(oid, sizeof oid, "T%03d", i);
    q.SetParam("OID", std::string(oid));
    q.SetParam("NAME", i == 0 ? Cp(u"가나다") : std::to_string(i));
    q.SetParam("S", i);
    q.Exec();
  }
  fdb.DefaultUpdateTransaction().Commit();
  db::DataSet ds(fdb);
  ApplyTableStatements(ds, CallTableStatements(), {}, "ORDER BY OID");
  DataSetTableModel model(ds);
  // Before the dataset opens, the model has no rows and nothing to fetch.
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_FALSE(model.canFetchMore());
  ds.Open();
  model.SetColumns({"OID", "NAME", "RECFILESIZE"});
  model.SetFetchBlock(256);
  EXPECT_EQ(model.columnCount(), 3);
  // After opening, only the first row is known to the model until fetchMore is called.
  EXPECT_EQ(model.rowCount(), 1);
  EXPECT_TRUE(model.canFetchMore());
  EXPECT_EQ(model.data(model.index(0, 1)).toString(), QStringLiteral("가나다"));
  EXPECT_EQ(model.data(model.index(0, 2)).toLongLong(), 0);
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "NAME");
  model.setHeaderData(1, Qt::Horizontal, QStringLiteral("이름"));
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("이름"));

  model.fetchMore();
  // A block of 256 adds 256 rows per fetchMore: 1 + 256 = 257, then 513, then the remaining 87 for
  // 600.
  EXPECT_EQ(model.rowCount(), 257);
  model.fetchMore();
  model.fetchMore();
  EXPECT_EQ(model.rowCount(), 600);
  EXPECT_FALSE(model.canFetchMore());
  EXPECT_EQ(model.data(model.index(599, 0)).toString(), "T599");

  // MakeCurrent moves the dataset's cursor to the model row, so the following delete acts on T010.
  ASSERT_TRUE(model.MakeCurrent(10));
  EXPECT_EQ(ds.FieldByName("OID").AsString(), "T010");
  ds.Delete();
  EXPECT_EQ(model.rowCount(), 599);
  // After the delete, the rows below shift up by one.
  EXPECT_EQ(model.data(model.index(10, 0)).toString(), "T011");
  ds.Insert();
  ds.FieldByName("OID").SetAsString("NEW");
  ds.Post();
  EXPECT_EQ(model.rowCount(), 600);
  // The new row appears at the cursor position, row 10, not at the end in sort order.
  EXPECT_EQ(model.data(model.index(10, 0)).toString(), "NEW");
  ds.Close();
  EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
