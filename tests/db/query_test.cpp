/*
 * Tests db::Query against a test database: a statement given as several strings, parameter names
 * written with or without a colon and in either case, typed reads of fields, and the commit after
 * a write. It also checks that a missing parameter value, an SQL error or a database file in a
 * missing folder raises DbError and leaves no transaction or connection open.
 */
#include "db/query.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

namespace {

TEST(Query, ParametersTypesAndCommit) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  db::Database fdb;
  tdb.Attach(fdb);
  db::Query q(fdb);
  q.SetSQL(std::vector<std::string>{"INSERT INTO VESPERMALLOW (OID, NAME, RECFILESIZE)", "VALUES (:OID, :NAME, :SIZE)"});
  q.SetParam("OID", "Q1");
  q.SetParam(":name", Cp(u"이름"));
  q.SetParam("SIZE", 123456);
  q.Exec();
  EXPECT_EQ(q.RowsAffected(), 1);
  // The write was committed by Exec, so the default update transaction is no longer active.
  EXPECT_FALSE(fdb.DefaultUpdateTransaction().Active());

  // OID still holds "Q1" from the insert, so parameters outlive SetSQL.
  q.SetSQL("SELECT OID, NAME, RECFILESIZE, RECFILESIZE / 2 AS HALF FROM VESPERMALLOW WHERE OID = :OID");
  q.Exec();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("NAME").AsString(), Cp(u"이름"));
  EXPECT_EQ(q.FieldByName("recfilesize").AsInteger(), 123456);
  EXPECT_EQ(q.FieldByName("HALF").AsFloat(), 61728.0);  // dialect 1 divides as floating point
  q.Next();
  EXPECT_TRUE(q.Eof());
  q.Close();

  // A missing parameter value and an SQL error both raise; nothing stays open.
  q.SetSQL("UPDATE VESPERMALLOW SET NAME = :NAME");
  // Clearing leaves :NAME without a value.
  q.ClearParams();
  EXPECT_THROW(q.Exec(), db::DbError);
  q.SetSQL("UPDATE NO_SUCH_TABLE SET A = 1");
  EXPECT_THROW(q.Exec(), db::DbError);
  EXPECT_FALSE(fdb.DefaultUpdateTransaction().Active());
}

TEST(Query, WrongFileFailsWithError) {
  db::Database fdb;
  fdb.SetDatabaseName("/nonexistent-folder/vespermallowdb.fdb");
  EXPECT_THROW(fdb.Open(), db::DbError);
  EXPECT_FALSE(fdb.Connected());
}

}  // namespace
