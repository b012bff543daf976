/*
 * MergeOptional fills a destination that is absent or holds an empty string with the source. A
 * non-empty destination is kept, and an absent source leaves an empty destination as it was.
 */
#include "helper/merge.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

TEST(MergeOptionalTest, Rules) {
  std::optional<std::string> absent, empty = "", set = "x";
  auto merged = [](std::optional<std::string> d, std::optional<std::string> s) {
    MergeOptional(d, s);
    return d;
  };
  EXPECT_EQ(merged(absent, set), set);
  EXPECT_EQ(merged(absent, absent), absent);
  EXPECT_EQ(merged(absent, empty), empty);
  EXPECT_EQ(merged(empty, set), set);
  EXPECT_EQ(merged(empty, absent), empty);
  EXPECT_EQ(merged(set, std::optional<std::string>("y")), set);
}

}  // namespace
}  // namespace quorvel::helper
