/*
 * Checks the text Dump produces for a value. Each value gets a type tag, and non-empty strings,
 * lists and maps also get a length. Quotes inside strings are escaped. Nested entries are indented
 * one more space per level, with commas between siblings.
 */
#include "config/dump.h"

#include <gtest/gtest.h>

namespace quorvel::config {
namespace {

TEST(DumpTest, Layout) {
  EXPECT_EQ(Dump(Value()), "(value) <nil>\n");
  EXPECT_EQ(Dump(Value("a\"b")), "(string) (len=3) \"a\\\"b\"\n");
  EXPECT_EQ(Dump(Value("")), "(string) \"\"\n");
  Value nested(MapString{{"a", Value(List{Value(1), Value(true)})}, {"b", Value(2.5)}});
  EXPECT_EQ(Dump(nested),
            "(map) (len=2) {\n"
            " (string) (len=1) \"a\": (list) (len=2) {\n"
            "  (int64) 1,\n"
            "  (bool) true\n"
            " },\n"
            " (string) (len=1) \"b\": (float64) 2.5\n"
            "}\n");
}

}  // namespace
}  // namespace quorvel::config
