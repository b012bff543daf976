/*
 * CleanPath normalizes paths by text alone: it collapses slashes, drops ".", and cancels ".."
 * against the element before it. A leading ".." stays in relative paths, is dropped at the root,
 * and an empty result becomes ".". IsWithin compares cleaned base and path.
 */
#include "helper/path_clean.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

TEST(CleanPathTest, Table) {
  // The text is treated as a path, not a URL, so the slashes after "http:" are collapsed too.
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

TEST(IsWithinTest, Table) {
  struct Case {
    const char* base;
    const char* path;
    bool within;
  };
  // A path is within its base when it equals the base or continues it after a slash; "html-other"
  // shares only characters, not an element.
  const Case cases[] = {
      {"html", "html/index.html", true},
      {"html", "html/a/../b.html", true},
      {"./html/", "html//about/./x", true},
      {"html", "html", true},
      {"html", "html/../escaped.html", false},
      {"html", "html/../../escaped.html", false},
      {"html", "html-other/x", false},
      {"html", "/etc/passwd", false},
      {".", "index.html", true},
      {".", "a/../../x", false},
      {".", "..", false},
      {".", "/x", false},
      {"/srv/www", "/srv/www/a", true},
      {"/srv/www", "/srv/www/../x", false},
      {"/", "/x", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsWithin(c.base, c.path), c.within) << c.base << " / " << c.path;
  }
}

}  // namespace
}  // namespace quorvel::helper
