#include "helper/slug.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

TEST(SlugTest, Table) {
  struct Case {
    std::string name;
    std::string want;
  };
  const Case cases[] = {
      {"About Us", "about-us"},
      {"Über_uns", "uber-uns"},
      {"Plus++ & Co.", "plus-co"},
      {"Ver 1.2", "ver-1-2"},
      {"日本", "日本"},
      {"", ""},
      {"_-_ . /", ""},
      {"--a--b--", "a-b"},
      {"ﬁle ①", "file-1"},     // compatibility forms become plain letters and digits
      {"CAFÉ", "cafe"},        // precomposed letter: base letter kept, accent dropped
      {"Cafe\u0301", "cafe"},  // combining accent dropped without separating
      {"a^b`c", "abc"},        // modifier symbols (Sk) are dropped like marks
      {"한국", "\u1112\u1161\u11ab\u1100\u116e\u11a8"},  // Hangul decomposes into jamo
  };
  for (const auto& c : cases) EXPECT_EQ(Slug(c.name), c.want) << c.name;
}

TEST(SlugTest, InvalidUtf8BytesAreSeparators) {
  EXPECT_EQ(Slug("caf\xe9 bar"), "caf-bar");
  EXPECT_EQ(Slug("\xff\xfe"), "");
  EXPECT_EQ(Slug("a\xc3"), "a");             // truncated sequence at the end
  EXPECT_EQ(Slug("a\xed\xa0\x80z"), "a-z");  // encoded surrogate
}

TEST(SlugTest, LongName) {
  std::string name;
  for (int i = 0; i < 127; ++i) name += "Ä";
  EXPECT_EQ(Slug(name), std::string(127, 'a'));
}

}  // namespace
}  // namespace quorvel::helper
