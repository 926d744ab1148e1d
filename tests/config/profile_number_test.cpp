/*
 * Tests the number parsing and formatting for profile files. Integers may be decimal, 0x hex or $
 * hex, with a sign, and must fit 32 bits. Floats must be plain decimal text, and float texts are
 * written with fifteen significant digits.
 */
#include "config/profile_number.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(ProfileNumber, Integers) {
  // $FFFFFFFF gives -1 because a hex text fills all 32 bits as a two's-complement pattern, while
  // $100000000 needs a 33rd bit and is refused; -2147483647 - 1 spells the lowest int32, since the
  // literal 2147483648 alone does not fit an int.
  const struct {
    const char* text;
    // nullopt marks a text that must be refused.
    std::optional<std::int32_t> value;
  } cases[] = {
      {"20", 20},          {" -50 ", -50},      {"+7", 7},           {"0x1F", 31},
      {"0X1f", 31},        {"$10", 16},         {"$FFFFFFFF", -1},   {"-$10", -16},
      {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt}, {"$100000000", std::nullopt},
      {"abc", std::nullopt}, {"", std::nullopt}, {"12abc", std::nullopt}, {"0x", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProfileInteger(c.text), c.value) << c.text;
}

TEST(ProfileNumber, Floats) {
  const struct {
    const char* text;
    // Only decimal forms pass: inf, nan, hex, a comma and a bare exponent are refused, and 1e999,
    // which overflows a double, is refused too.
    std::optional<double> value;
  } cases[] = {
      {"7", 7.0}, {"0.100000001490116", 0.100000001490116}, {" 1.5e2 ", 150.0}, {"-.5", -0.5},
      {"+2.", 2.0}, {"abc", std::nullopt}, {"inf", std::nullopt}, {"nan", std::nullopt},
      {"0x10", std::nullopt}, {"1e", std::nullopt}, {"1,5", std::nullopt}, {"", std::nullopt},
      {"1e999", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseProfileFloat(c.text), c.value) << c.text;
}

TEST(ProfileNumber, FloatTextsHaveFifteenSignificantDigits) {
  // 0.1f widened to double is 0.10000000149011612...; fifteen significant digits give
  // 0.100000001490116, and exponents use a capital E with no plus sign or leading zeros.
  EXPECT_EQ(FormatProfileFloat(static_cast<double>(0.1f)), "0.100000001490116");
  EXPECT_EQ(FormatProfileFloat(7.0), "7");
  EXPECT_EQ(FormatProfileFloat(static_cast<double>(0.7f)), "0.699999988079071");
  EXPECT_EQ(FormatProfileFloat(1e-7), "1E-7");
  EXPECT_EQ(FormatProfileFloat(1.5e20), "1.5E20");
  // What is written reads back as the same single value.
  EXPECT_EQ(static_cast<float>(*ParseProfileFloat(FormatProfileFloat(static_cast<double>(0.1f)))), 0.1f);
}

}  // namespace
