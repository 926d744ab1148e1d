#include "db/db_error.h"
#include "db/row_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A result of `rows` rows "r0", "r1", ... that counts how often and how much it is read again.
struct FakeResult {
  explicit FakeResult(int rows) {
    for (int i = 0; i < rows; ++i) values.push_back("r" + std::to_string(i));
  }
  db::RowWindow::Reader Reader() {
    return [this](int first, int count, const db::RowWindow::Take& take) {
      ++reads;
      for (int i = first; i < first + count && i < static_cast<int>(values.size()); ++i) {
        ++rows_read;
        if (!take(std::string(values[static_cast<std::size_t>(i)]))) break;
      }
    };
  }
  void PushAll(db::RowWindow& window) const {
    for (const std::string& v : values) window.Push(v);
  }
  std::vector<std::string> values;
  int reads = 0;
  int rows_read = 0;
};

TEST(RowWindow, HoldsItsBudgetAndReadsDroppedStretchesAgainInOnePass) {
  FakeResult result(1000);
  db::RowWindow window(10, 8, result.Reader());  // 80 rows; stretches of 2 pages
  result.PushAll(window);
  EXPECT_EQ(window.Count(), 1000);
  EXPECT_LE(window.HeldRowCount(), 80);
  EXPECT_EQ(result.reads, 0);

  // Walking back from the end the way a grid scrolls up: every value right, one read per stretch.
  for (int row = 999; row >= 0; --row) ASSERT_EQ(window.At(row), "r" + std::to_string(row)) << row;
  EXPECT_LE(window.HeldRowCount(), 80);
  EXPECT_LE(result.reads, (1000 - 80) / 20 + 1);
  // And forward again from the top.
  result.reads = 0;
  for (int row = 0; row < 1000; ++row) ASSERT_EQ(window.At(row), "r" + std::to_string(row)) << row;
  EXPECT_LE(result.reads, (1000 - 80) / 20 + 1);
  EXPECT_LE(window.HeldRowCount(), 80);
}

TEST(RowWindow, ChangesMadeHereOutliveTheirDroppedPage) {
  FakeResult result(200);
  db::RowWindow window(10, 4, result.Reader());
  for (int i = 0; i < 20; ++i) window.Push(result.values[static_cast<std::size_t>(i)]);
  window.Replace(1, "edited");
  window.Erase(2);  // row 2 is now "r3"
  for (int i = 20; i < 200; ++i) window.Push(result.values[static_cast<std::size_t>(i)]);
  ASSERT_FALSE(window.Held(0));
  EXPECT_EQ(window.Count(), 199);
  EXPECT_EQ(window.At(0), "r0");
  EXPECT_EQ(window.At(1), "edited");
  EXPECT_EQ(window.At(2), "r3");
  EXPECT_EQ(window.At(198), "r199");

  // Rows in memory come in shown order, without the erased one.
  const std::vector<int> held = window.HeldRows();
  ASSERT_FALSE(held.empty());
  EXPECT_TRUE(std::is_sorted(held.begin(), held.end()));

  // A search through the dropped rows: one pass per dropped stretch, erased rows skipped,
  // replaced rows seen with their new value, and the shown row number given back.
  for (int row = 100; row < 199; ++row) window.At(row);  // the first pages get dropped again
  ASSERT_FALSE(window.Held(3));
  result.reads = 0;
  EXPECT_EQ(window.FindInDropped(0, [](int, std::string& v) { return v == "r2"; }), -1);
  EXPECT_EQ(window.FindInDropped(0, [](int, std::string& v) { return v == "edited"; }), 1);
  EXPECT_EQ(window.FindInDropped(0, [](int, std::string& v) { return v == "r50"; }), 49);
  EXPECT_EQ(window.FindInDropped(50, [](int, std::string& v) { return v == "r50"; }), -1);
  EXPECT_LE(result.reads, 4);
}

TEST(RowWindow, ARowThatCannotBeReadAgainRaises) {
  FakeResult result(100);
  db::RowWindow window(10, 2, result.Reader());
  result.PushAll(window);
  result.values.resize(5);  // the result is not what it was
  EXPECT_THROW(window.At(0), db::DbError);
  EXPECT_EQ(window.At(99), "r99");  // what is held stays usable
  db::RowWindow no_reader(10, 2, nullptr);
  for (int i = 0; i < 50; ++i) no_reader.Push("x");
  EXPECT_THROW(no_reader.At(0), db::DbError);
}

}  // namespace
