// The embedded engine's guesses at ICU versions that are not installed fail at once, and the ICU
// that is installed still loads: Unicode upper-casing works.

#include "db/icu_lookup.h"
#include "db/query.h"
#include "support/db/test_database.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

namespace {

TEST(IcuLookup, TheEnginesGuessesAreRefusedAndItsIcuStillLoads) {
  TestDatabase tdb;
  ASSERT_TRUE(tdb.ok()) << tdb.error().toStdString();
  db::Database fdb;
  tdb.Attach(fdb);
  db::Query q(fdb);
  // Upper-casing letters outside ASCII is ICU's work.
  q.SetSQL("SELECT UPPER(CAST('\xC3\xA4\xC3\xB6\xC3\xBC abc' AS VARCHAR(20) CHARACTER SET UTF8)) AS U FROM RDB$DATABASE");
  q.Exec();
  ASSERT_FALSE(q.Eof());
  EXPECT_EQ(q.FieldByName("U").AsString(), "\xC3\x84\xC3\x96\xC3\x9C ABC");
  EXPECT_GT(db::icu_lookup::RefusedGuesses(), 10);

  // A refused guess fails as a missing library does, with the C library's error text.
  EXPECT_EQ(::dlopen("libicuuc.so.4_0", RTLD_LAZY), nullptr);
  EXPECT_NE(::dlerror(), nullptr);
}

}  // namespace
