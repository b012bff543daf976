#include "helper/string.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

TEST(ShortenStringLeftTest, Cases) {
  struct Case {
    std::string str;
    int num;
    std::string expected;
  } cases[] = {
      {"image process", 15, "image process"},
      {"exactly15bytes.", 15, "exactly15bytes."},
      {"sixteen bytes ab", 15, "...een bytes ab"},
      {"abcdef", 5, "...ef"},
      {"abcdef", 4, ""},  // no room for "..." and one byte
      {"abc", 4, ""},     // even when it would fit
      {"abc", -40, ""},
      {"", 10, ""},
      // Bytes, not characters: the two-byte "é" is cut in half.
      {"caf\xc3\xa9s", 5, "...\xa9s"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShortenStringLeft(c.str, c.num), c.expected) << c.str << " " << c.num;
  }
}

TEST(ReplaceAllTextTest, Cases) {
  struct Case {
    std::string text, from, to, expected;
  } cases[] = {
      {"a\tb\t\t", "\t", "    ", "a    b        "},
      {"aaaa", "aa", "a", "aa"},  // left to right, no overlap, no rescan of the result
      {"abc", "x", "y", "abc"},
      {"", "x", "y", ""},
      {"abc", "", "y", "abc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReplaceAllText(c.text, c.from, c.to), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace quorvel::helper
