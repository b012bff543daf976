/*
 * Checks that VersionText right-aligns the three labels and puts each value on its own
 * newline-terminated line, for placeholder values and for real-looking ones.
 */
#include "app/build_info.h"

#include <gtest/gtest.h>

namespace quorvel::app {
namespace {

TEST(BuildInfoTest, VersionText) {
  EXPECT_EQ(VersionText("UNKNOWN", "UNKNOWN", "UNKNOWN"),
            "    version: UNKNOWN\n   git hash: UNKNOWN\n build time: UNKNOWN\n");
  EXPECT_EQ(
      VersionText("v1.2-3-gabc-dirty", "abc", "2024-01-02T03:04:05Z"),
      "    version: v1.2-3-gabc-dirty\n   git hash: abc\n build time: 2024-01-02T03:04:05Z\n");
}

}  // namespace
}  // namespace quorvel::app
