/*
 * Checks how db::Value converts between null, text, integer and float. Null reads as empty or
 * zero, text is parsed leniently, and out-of-range numbers clamp to the ends of the 64-bit range.
 */
#include "db/value.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Value, NullReadsAsEmptyAndZero) {
  const db::Value v;
  EXPECT_TRUE(v.IsNull());
  EXPECT_EQ(v.AsString(), "");
  EXPECT_EQ(v.AsInteger(), 0);
  EXPECT_EQ(v.AsFloat(), 0.0);
}

TEST(Value, ConversionsBetweenKinds) {
  // Surrounding spaces are ignored, a fraction is truncated, and text that is no number gives 0.
  EXPECT_EQ(db::Value(" 42 ").AsInteger(), 42);
  EXPECT_EQ(db::Value("4.5").AsInteger(), 4);
  EXPECT_EQ(db::Value("abc").AsInteger(), 0);
  EXPECT_EQ(db::Value("2.25").AsFloat(), 2.25);
  EXPECT_EQ(db::Value(7).AsString(), "7");
  EXPECT_EQ(db::Value(0.5).AsString(), "0.5");
  // Conversion to integer truncates toward zero, so -3.9 gives -3.
  EXPECT_EQ(db::Value(-3.9).AsInteger(), -3);
  // An empty string is not equal to null.
  EXPECT_FALSE(db::Value("") == db::Value());
}

TEST(Value, NumbersBeyondTheIntegerRangeReadAsItsEnds) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(db::Value("1e300").AsInteger(), kMax);
  EXPECT_EQ(db::Value(1e300).AsInteger(), kMax);
  EXPECT_EQ(db::Value(9223372036854775808.0).AsInteger(), kMax);
  EXPECT_EQ(db::Value(-1e300).AsInteger(), kMin);
  EXPECT_EQ(db::Value(-9223372036854775808.0).AsInteger(), kMin);
  // 2^53 is exactly representable as a double and comes back unchanged; NaN reads as 0.
  EXPECT_EQ(db::Value(9007199254740992.0).AsInteger(), 9007199254740992);
  EXPECT_EQ(db::Value("nan").AsInteger(), 0);
}
