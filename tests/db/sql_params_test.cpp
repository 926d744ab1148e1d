/*
 * Tests the SQL text helpers: turning named parameters into question marks with their names listed
 * in order, splitting a script into statements the way isql does, and accepting only plain
 * identifiers. Each case is compared with the exact text the parser must produce.
 */
#include "db/sql_params.h"

#include <gtest/gtest.h>

using db::ParseNamedParams;

TEST(SqlParams, NamedParametersBecomePositional) {
  struct Case {
    const char* sql;
    const char* text;
    std::vector<std::string> params;
  };
  // Names come out in upper case (:a gives A). Text inside single or double quotes and inside line
  // or block comments is left alone, and a name used twice is listed twice. A double colon, or a
  // colon followed by a space, is not a parameter.
  const Case cases[] = {
      {"UPDATE T SET A = :a, B = :B_1 WHERE OID = :OLD_OID", "UPDATE T SET A = ?, B = ? WHERE OID = ?",
       {"A", "B_1", "OLD_OID"}},
      {"SELECT ':X', \":Y\" FROM T WHERE A = :A", "SELECT ':X', \":Y\" FROM T WHERE A = ?", {"A"}},
      {"SELECT 'it''s :not' FROM T WHERE A=:A", "SELECT 'it''s :not' FROM T WHERE A=?", {"A"}},
      {"SELECT A -- :C comment\nFROM T /* :D */ WHERE B = :B", "SELECT A -- :C comment\nFROM T /* :D */ WHERE B = ?",
       {"B"}},
      {"SELECT A FROM T WHERE A = :A OR B = :A", "SELECT A FROM T WHERE A = ? OR B = ?", {"A", "A"}},
      {"SELECT A::X, ': ' FROM T", "SELECT A::X, ': ' FROM T", {}},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseNamedParams(c.sql);
    EXPECT_EQ(parsed.text, c.text) << c.sql;
    EXPECT_EQ(parsed.params, c.params) << c.sql;
  }
}

TEST(SqlParams, ScriptSplitsOutsideQuotesAndComments) {
  // Semicolons inside comments and quotes do not split. Statements lose their terminator and
  // surrounding white space, and chunks holding only white space or comments are dropped, which
  // leaves two statements.
  const auto statements = db::SplitSqlScript(
      "-- heading; with a semicolon\nCREATE TABLE A (X VARCHAR(3));\n/* a; b */\n"
      "INSERT INTO A VALUES ('x;y');\n  \n-- only a comment;\n");
  ASSERT_EQ(statements.size(), 2u);
  EXPECT_EQ(statements[0], "CREATE TABLE A (X VARCHAR(3))");
  EXPECT_EQ(statements[1], "INSERT INTO A VALUES ('x;y')");
}

TEST(SqlParams, ScriptTerminatorChangesAsIsqlDoes) {
  // SET TERM statements are consumed, not returned. Between them ^ ends a statement, so the
  // semicolons of the trigger body stay inside it, and the ^ inside the quoted string does not end
  // it.
  const auto statements = db::SplitSqlScript(
      "CREATE TABLE A (X INTEGER);\nSET TERM ^ ;\nCREATE TRIGGER T FOR A AFTER INSERT AS\nBEGIN\n"
      "  POST_EVENT 'A;^';\nEND^\nSET TERM ; ^\nCREATE INDEX I ON A (X);\n");
  ASSERT_EQ(statements.size(), 3u);
  EXPECT_EQ(statements[0], "CREATE TABLE A (X INTEGER)");
  EXPECT_EQ(statements[1], "CREATE TRIGGER T FOR A AFTER INSERT AS\nBEGIN\n  POST_EVENT 'A;^';\nEND");
  EXPECT_EQ(statements[2], "CREATE INDEX I ON A (X)");
}

TEST(SqlParams, PlainNames) {
  // A plain name starts with a letter and holds only letters, digits and $; empty text, a leading
  // digit, spaces or semicolons are rejected.
  EXPECT_TRUE(db::IsPlainSqlName("MEMBER"));
  EXPECT_TRUE(db::IsPlainSqlName("rdb$relations"));
  EXPECT_FALSE(db::IsPlainSqlName(""));
  EXPECT_FALSE(db::IsPlainSqlName("1A"));
  EXPECT_FALSE(db::IsPlainSqlName("MEMBER; DROP TABLE MEMBER"));
  EXPECT_FALSE(db::IsPlainSqlName("A B"));
}
