/*
 * Tests CheckLinks on pages written to a temporary directory, given a root and a list of pages.
 * Links that resolve are not reported and external ones are left alone, while missing targets and
 * unreadable pages come back as broken entries with their page and reason.
 */
#include "check/link_check.h"

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quorvel::check {
namespace {

TEST(CheckLinks, LinksThatResolveAndExternalOnesAreNotReported) {
  testing::TempDir dir;
  dir.Write("index.html",
            R"(<a href="a/">a</a><a href="/a/b.html#x">b</a><a href="#top">t</a>)"
            R"(<a href="https://example.com/none">e</a><a href="//cdn.example/x.js">c</a>)"
            R"(<a href="mailto:x@y">m</a><a href="a/b.html?q=1">q</a><a href="">self</a>)"
            R"(<a href="a/b%20c.txt">space</a><a href="a/other.html#there">not checked</a>)");
  dir.Write("a/index.html", R"(<a href="../index.html">up</a><a href="b.html#x">b</a>)");
  dir.Write("a/b.html", R"(<h1 id="x">x</h1>)");
  dir.Write("a/b c.txt", "text");
  dir.Write("a/other.html", R"(<p id="there">)");

  LinkReport report =
      CheckLinks(dir.path(), {dir.path() + "/index.html", dir.path() + "/a/index.html"});
  // gtest evaluates the streamed message only on failure, when Broken has a first element.
  EXPECT_TRUE(report.Broken.empty()) << report.Broken[0].Link << ": " << report.Broken[0].Reason;
  EXPECT_EQ(report.Links, 9u);
}

TEST(CheckLinks, RootRelativeLinksStopAtTheRootAndUnreadablePagesAreReported) {
  testing::TempDir dir;
  // A root-relative path cannot climb above the root: /../x.html is x.html, and /../../y.html is
  // reported as y.html.
  dir.Write("x.html", R"(<a href="/../x.html">fine</a><a href="/../../y.html">missing</a>)");
  LinkReport report =
      CheckLinks(dir.path() + "/.", {dir.path() + "/x.html", dir.path() + "/gone.html"});
  ASSERT_EQ(report.Broken.size(), 2u);
  EXPECT_EQ(report.Broken[0].Reason, "'y.html' does not exist");
  EXPECT_EQ(report.Broken[1].Page, dir.path() + "/gone.html");
  EXPECT_TRUE(report.Broken[1].Reason.starts_with("could not read the page: "))
      << report.Broken[1].Reason;
}

}  // namespace
}  // namespace quorvel::check
