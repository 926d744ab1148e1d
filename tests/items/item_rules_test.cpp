// Pick-list rules that need no window: load numbering, moves, widths, kinds, byte limits.
#include "config/cp949.h"
#include "items/item_picker.h"
#include "items/item_sort_order.h"
#include "items/text_width.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemLoadPlan, StartsAtTwoKeepsHigherNumbersAndRenumbersLowOnes) {
  struct Case {
    std::vector<std::int64_t> sort_nos;
    int last;
    std::vector<int> renumber;
  };
  const Case cases[] = {
      {{}, 2, {}},                    // empty kind: the first new entry gets 3
      {{2, 3, 5}, 5, {}},             // gaps stay
      {{0, 0, 7}, 7, {}},             // only the last row decides
      {{0, 0, 0}, 5, {2, 3, 4}},      // all zero: 2, 3, 4 in list order, last one above
      {{0, 1}, 4, {2, 3}},            // 1 counts as "not numbered"
      {{-4}, 3, {2}},
  };
  for (const Case& c : cases) {
    const ItemLoadPlan plan = PlanItemLoad(c.sort_nos);
    EXPECT_EQ(plan.last_sort_no, c.last) << ::testing::PrintToString(c.sort_nos);
    EXPECT_EQ(plan.renumber, c.renumber) << ::testing::PrintToString(c.sort_nos);
  }
}

TEST(ItemMovePlan, SwapsWithTheNeighbourAndStopsAtTheEnds) {
  EXPECT_FALSE(PlanItemMove(MoveDirection::Up, 0, 3, 2).moves);    // first row up
  EXPECT_FALSE(PlanItemMove(MoveDirection::Down, 2, 3, 4).moves);  // last row down
  EXPECT_FALSE(PlanItemMove(MoveDirection::Up, 1, 3, 1).moves);    // number 1 or less never goes up
  EXPECT_FALSE(PlanItemMove(MoveDirection::Up, 0, 0, 2).moves);    // empty list
  const ItemMove up = PlanItemMove(MoveDirection::Up, 2, 3, 5);
  EXPECT_TRUE(up.moves);
  EXPECT_EQ(up.current_sort_no, 4);
  EXPECT_EQ(up.neighbour_sort_no, 5);
  const ItemMove down = PlanItemMove(MoveDirection::Down, 0, 3, 2);
  EXPECT_TRUE(down.moves);
  EXPECT_EQ(down.current_sort_no, 3);
  EXPECT_EQ(down.neighbour_sort_no, 2);
}

TEST(ItemPickerSpecTest, KindsTitlesLengthsAndWidths) {
  ItemPickerSpec picker;
  picker.width = 99;
  picker.left = 5;
  PrepareItemPicker(picker, 1);
  EXPECT_EQ(picker.kind, 1);
  EXPECT_EQ(picker.title.text(), QStringLiteral("고객 구분"));
  EXPECT_EQ(picker.column_title.text(), QStringLiteral("구분"));
  EXPECT_EQ(picker.max_length, 20);
  EXPECT_EQ(picker.left, -1);
  EXPECT_EQ(picker.top, -1);
  EXPECT_EQ(picker.width, 0);
  EXPECT_EQ(ItemPickerWindowWidth(picker), 250);  // 7 * 20 + 40 = 180, raised to 250

  PrepareItemPicker(picker, 2);
  EXPECT_EQ(picker.title.text(), QStringLiteral("통화 상태"));
  EXPECT_EQ(picker.column_title.text(), QStringLiteral("상태"));
  EXPECT_EQ(picker.max_length, 10);
  EXPECT_EQ(ItemPickerWindowWidth(picker), 250);

  PrepareItemPicker(picker, 7);
  EXPECT_EQ(picker.title.text(), QStringLiteral("구분"));
  EXPECT_EQ(picker.column_title.text(), QStringLiteral("구분 항목"));
  EXPECT_EQ(picker.max_length, 40);
  EXPECT_EQ(ItemPickerWindowWidth(picker), 320);

  picker.width = 400;
  EXPECT_EQ(ItemPickerWindowWidth(picker), 440);
}

TEST(TextWidth, CountsCp949BytesAndRefusesWhatDoesNotFit) {
  std::string bytes;
  QString error;
  EXPECT_TRUE(EncodeForWidth(QStringLiteral("상담완료요망"), 12, &bytes, &error));  // 6 syllables = 12 bytes
  EXPECT_EQ(bytes.size(), 12u);
  EXPECT_FALSE(EncodeForWidth(QStringLiteral("상담완료요망"), 11, &bytes, &error));
  EXPECT_EQ(error, TooLongMessage(11));
  EXPECT_TRUE(error.contains(QStringLiteral("11바이트")));
  EXPECT_TRUE(EncodeForWidth(QStringLiteral("abcdefghij"), 10, &bytes, &error));
  EXPECT_FALSE(EncodeForWidth(QStringLiteral("abcdefghijk"), 10, &bytes, &error));
  EXPECT_TRUE(EncodeForWidth(QStringLiteral("no limit at all"), 0, &bytes, &error));

  // Text CP949 cannot hold gets cp949's own message, whatever the width.
  const QString emoji = QString::fromUtf8("웃음\xF0\x9F\x98\x80");
  QString expected;
  ASSERT_FALSE(cp949::FromQString(emoji, &expected));
  EXPECT_FALSE(EncodeForWidth(emoji, 40, &bytes, &error));
  EXPECT_EQ(error, expected);
}

}  // namespace
