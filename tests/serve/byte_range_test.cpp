/*
 * Checks ParseRange on a 1000-byte file: one satisfiable range becomes a part with an offset and a
 * length, and a start at or past the end or an empty suffix is unsatisfiable. Anything else, such
 * as several ranges, reversed bounds, bad syntax or another unit, falls back to the whole file.
 */
#include "serve/byte_range.h"

#include <gtest/gtest.h>

namespace quorvel::serve {
namespace {

TEST(ParseRangeTest, HonoursOneRangeAndAnswersTheWholeFileOtherwise) {
  using Kind = RangeAnswer::Kind;
  struct Case {
    std::string header;
    Kind kind;
    off_t offset = 0;
    off_t length = 0;
  } cases[] = {
      {"", Kind::kWhole},
      {"bytes=0-99", Kind::kPart, 0, 100},
      {"bytes=100-", Kind::kPart, 100, 900},
      {"Bytes= 999-", Kind::kPart, 999, 1},
      {"bytes=900-5000", Kind::kPart, 900, 100},
      {"bytes=-10", Kind::kPart, 990, 10},
      {"bytes=-5000", Kind::kPart, 0, 1000},
      {"bytes=1000-", Kind::kUnsatisfiable},
      {"bytes=99999999999999999999999-", Kind::kUnsatisfiable},
      {"bytes=-0", Kind::kUnsatisfiable},
      {"bytes=0-,0-,0-", Kind::kWhole},
      {"bytes=0-1,5-6", Kind::kWhole},
      {"bytes=5-3", Kind::kWhole},
      {"bytes=-", Kind::kWhole},
      {"bytes=a-b", Kind::kWhole},
      {"bytes=1-2x", Kind::kWhole},
      {"items=0-5", Kind::kWhole},
  };
  for (const Case& c : cases) {
    // For example, "bytes=-10" asks for the last 10 bytes, at offset 1000 - 10 = 990;
    // "bytes=900-5000" is cut at byte 999, giving length 100.
    RangeAnswer answer = ParseRange(c.header, 1000);
    EXPECT_EQ(answer.kind, c.kind) << c.header;
    if (c.kind == Kind::kPart) {
      EXPECT_EQ(answer.offset, c.offset) << c.header;
      EXPECT_EQ(answer.length, c.length) << c.header;
    }
  }
  // On an empty file, even a suffix or an open range is unsatisfiable.
  EXPECT_EQ(ParseRange("bytes=-5", 0).kind, Kind::kUnsatisfiable);
  EXPECT_EQ(ParseRange("bytes=0-", 0).kind, Kind::kUnsatisfiable);
}

}  // namespace
}  // namespace quorvel::serve
