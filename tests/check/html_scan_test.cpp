/*
 * Tests ScanHtml, which returns a page's links and anchors, and DecodeEntities; attribute values
 * come back with their entities decoded.
 */
#include "check/html_scan.h"

#include <gtest/gtest.h>

namespace quorvel::check {
namespace {

using Links = std::vector<std::string>;

TEST(ScanHtml, FindsLinksInDocumentOrderAndSkipsWhatIsNoMarkup) {
  struct Case {
    std::string html;
    Links links;
  };
  // Comments and the text of script and style are skipped, but a script tag's own src counts.
  // Spaces around '=' and unquoted values are read, data-href is not href, and any tag's href
  // counts, as on input. An unclosed quoted value yields an empty link and ends the scan.
  const Case cases[] = {
      {R"(<a href="a.html">x</a><img src='b.png'><link HREF=c.css>)", {"a.html", "b.png", "c.css"}},
      {R"(<a href = "sp aced.html" >)", {"sp aced.html"}},
      {R"(<a href="x.html?a=1&amp;b=2">)", {"x.html?a=1&b=2"}},
      {R"(<!-- <a href="no.html"> --><a href="yes.html">)", {"yes.html"}},
      {R"(<script>var s = "<a href='no.html'>";</script><a href="yes.html">)", {"yes.html"}},
      {R"(<STYLE>a[href="no"]{}</STYLE><img src=yes.png>)", {"yes.png"}},
      {R"(<!DOCTYPE html><p>1 < 2 and <a data-href="no" href="yes">)", {"yes"}},
      {R"(<input disabled href="v"><a href=")", {"v", ""}},  // an unclosed value ends the page
      {R"(<script src="s.js"></script><a href="after.html">)", {"s.js", "after.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ScanHtml(c.html).Links, c.links) << c.html;
}

TEST(ScanHtml, AnchorsAreIdsAndNamesOfLinks) {
  auto page =
      ScanHtml(R"(<h2 id="intro">x</h2><a name="old">y</a><input name="q"><p ID='a&amp;b'>)");
  EXPECT_EQ(page.Anchors, (std::unordered_set<std::string>{"intro", "old", "a&b"}));
}

TEST(DecodeEntities, NumericAndNamedReferences) {
  EXPECT_EQ(DecodeEntities("a&#38;b&#x26;c&lt;&gt;&quot;&apos;"), "a&b&c<>\"'");
  // Code point 233 comes out as its two UTF-8 bytes.
  EXPECT_EQ(DecodeEntities("caf&#233;"), "caf\xc3\xa9");
  EXPECT_EQ(DecodeEntities("&unknown; & &#xZZ;"), "&unknown; & &#xZZ;");
}

}  // namespace
}  // namespace quorvel::check
