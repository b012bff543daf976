/*
 * Checks DigitsToInt, which reads bare digits in bases such as 2, 8, 10 and 16 into an int64,
 * takes the sign as a flag rather than as text, and sorts failures into syntax, range and
 * overflow.
 */
#include "tmpl/int_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tmpl {
namespace {

TEST(IntTextTest, DigitsOfABaseWithTheRangeOfAnInt64) {
  struct Case {
    std::string digits;
    int base;
    bool negative;
    IntText want;
    std::int64_t value;
  };
  // kRange marks digits that fit in 64 unsigned bits but not in the signed result, so 2^63 passes
  // only when negative; kOverflow marks digits past 2^64 - 1 and is reported even when a bad
  // character follows them.
  const Case cases[] = {
      {"42", 10, false, IntText::kOk, 42},
      {"42", 10, true, IntText::kOk, -42},
      {"ff", 16, false, IntText::kOk, 255},
      {"FF", 16, true, IntText::kOk, -255},
      {"101", 2, false, IntText::kOk, 5},
      {"17", 8, false, IntText::kOk, 15},
      {"9223372036854775807", 10, false, IntText::kOk, INT64_MAX},
      {"9223372036854775808", 10, true, IntText::kOk, INT64_MIN},
      {"9223372036854775808", 10, false, IntText::kRange, 0},
      {"9223372036854775809", 10, true, IntText::kRange, 0},
      {"18446744073709551615", 10, false, IntText::kRange, 0},
      {"18446744073709551616", 10, false, IntText::kOverflow, 0},
      {"99999999999999999999x", 10, false, IntText::kOverflow, 0},
      {"", 10, false, IntText::kSyntax, 0},
      {"-1", 10, false, IntText::kSyntax, 0},
      {"+1", 10, false, IntText::kSyntax, 0},
      {"12a", 10, false, IntText::kSyntax, 0},
      {"8", 8, false, IntText::kSyntax, 0},
      {" 1", 10, false, IntText::kSyntax, 0},
  };
  for (const Case& c : cases) {
    std::int64_t out = 0;
    EXPECT_EQ(DigitsToInt(c.digits, c.base, c.negative, &out), c.want) << c.digits;
    if (c.want == IntText::kOk) {
      EXPECT_EQ(out, c.value) << c.digits;
    }
  }
}

}  // namespace
}  // namespace tmpl
