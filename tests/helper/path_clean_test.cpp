#include "helper/path_clean.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

TEST(CleanPathTest, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "."},
      {".", "."},
      {"./", "."},
      {"/", "/"},
      {"//", "/"},
      {"/..", "/"},
      {"/../a", "/a"},
      {"a//b", "a/b"},
      {"a/./b/", "a/b"},
      {"a/../b", "b"},
      {"a/..", "."},
      {"../../a", "../../a"},
      {"a/../../b", "../b"},
      {"./html", "html"},
      {"html//../x.jpg", "x.jpg"},
      {"../../about/", "../../about"},
      {"http://x.org//a", "http:/x.org/a"},
      {"./content/a/x", "content/a/x"},
      {"a/b/c/../../d", "a/d"},
  };
  for (const auto& [in, want] : cases) EXPECT_EQ(CleanPath(in), want) << "input: " << in;
}

}  // namespace
}  // namespace quorvel::helper
