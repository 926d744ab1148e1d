/*
 * Tests the list helpers against a fresh test database. They fill a string list with the texts of
 * one item kind in sort order, fill one with the distinct values of a column, fill one from a
 * parameterised query, and count rows. The fixture connects through TDm and inserts rows with
 * plain queries. Each test then checks the lists and counts that come back, including that a bad
 * table name raises DbError from the list fillers while CountRows answers 0.
 */
#include "db/data_module.h"
#include "db/list_operations.h"
#include "db/query.h"
#include "db_test_util.h"
#include "support/db/test_database.h"

#include <gtest/gtest.h>

namespace {

class ListOperationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
    // The data module connects as it is built; the assertion below relies on that.
    dm = std::make_unique<TDm>();
    ASSERT_TRUE(dm->fdbTel.Connected());
  }
  void Item(const char* oid, int kind, const std::string& doc, int sortno) {
    db::Query q(dm->fdbTel);
    q.SetSQL("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES (:OID, :K, :DOC, :S)");
    q.SetParam("OID", oid);
    q.SetParam("K", kind);
    q.SetParam("DOC", doc);
    q.SetParam("S", sortno);
    q.Exec();
  }
  void Member(const char* oid, const std::string& name) {
    db::Query q(dm->fdbTel);
    q.SetSQL("INSERT INTO MEMBER (OID, NAME) VALUES (:OID, :NAME)");
    q.SetParam("OID", oid);
    q.SetParam("NAME", name);
    q.Exec();
  }
  // Declared before dm, so the database exists before the module connects and outlives it.
  TestDatabase tdb;
  std::unique_ptr<TDm> dm;
};

TEST_F(ListOperationsTest, ItemListsInSortOrderWithDuplicates) {
  Item("1", 2, Cp(u"완료"), 4);
  Item("2", 2, Cp(u"대기"), 2);
  Item("3", 1, "group", 3);
  Item("4", 2, Cp(u"완료"), 5);  // same text, another row
  // Starting with "old" shows that filling replaces the contents rather than appending.
  QStringList list{"old"};
  // An empty QString puts a blank first; the kind 2 rows follow by SORTNO (2, 4, 5), the duplicate
  // kept.
  FillItemList(dm->fdbTel, list, 2, QString(""));
  EXPECT_EQ(list, (QStringList{"", QStringLiteral("대기"), QStringLiteral("완료"), QStringLiteral("완료")}));
  // A null QString adds no leading blank.
  FillItemList(dm->fdbTel, list, 1, QString());
  EXPECT_EQ(list, (QStringList{"group"}));
  FillItemList(dm->fdbTel, list, 9, QString(""));
  EXPECT_EQ(list, (QStringList{""}));
}

TEST_F(ListOperationsTest, DistinctValuesAndQueries) {
  Member("1", Cp(u"홍길동"));
  Member("2", "Kim");
  Member("3", Cp(u"홍길동"));
  QStringList names;
  // The two 홍길동 rows give a single entry.
  FillDistinctList(dm->fdbTel, "MEMBER", "NAME", names, QString(""));
  EXPECT_EQ(names, (QStringList{"", "Kim", QStringLiteral("홍길동")}));
  // A table name carrying a second statement raises instead of running.
  EXPECT_THROW(FillDistinctList(dm->fdbTel, "MEMBER; DROP TABLE MEMBER", "NAME", names, QString()), db::DbError);
  EXPECT_THROW(FillListFromQuery(dm->fdbTel, "SELECT NAME FROM NOWHERE", {}, {}, QString(), names, "NAME"),
               db::DbError);
  // The OID parameter limits the rows to the one with Kim, which replaces the earlier contents.
  FillListFromQuery(dm->fdbTel, "SELECT NAME FROM MEMBER", "WHERE OID = :OID", "ORDER BY NAME", QString(), names,
                    "NAME", {{"OID", "2"}});
  EXPECT_EQ(names, (QStringList{"Kim"}));
}

TEST_F(ListOperationsTest, CountRowsWithParametersAndFailures) {
  Member("1", Cp(u"홍길동"));
  Member("2", "'; DROP TABLE MEMBER; --");
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER"), 2);
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER", "WHERE NAME = :NAME", {{"NAME", Cp(u"홍길동")}}), 1);
  // The quoted text is matched as a value, not run as SQL.
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER", "WHERE NAME = :NAME", {{"NAME", "'; DROP TABLE MEMBER; --"}}), 1);
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER", "WHERE NAME = :NAME", {{"NAME", "nobody"}}), 0);
  // Failures count as 0 rather than raising.
  EXPECT_EQ(CountRows(dm->fdbTel, "NO_SUCH_TABLE"), 0);
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER", "WHERE broken syntax ("), 0);
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER x; DELETE FROM MEMBER"), 0);
  // The injection attempts above left both rows in place.
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER"), 2);
  dm->DisconnectDatabase();
  EXPECT_EQ(CountRows(dm->fdbTel, "MEMBER"), 0);
}

}  // namespace
