#include "helper/regexp.h"

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

std::string Replace(const char* pattern, const char* input, const char* templ) {
  std::string err;
  auto re = CompileRegexp(pattern, &err);
  EXPECT_TRUE(re) << err;
  return re ? ReplaceAll(*re, input, templ) : "";
}

TEST(RegexpTest, ReplaceAllTable) {
  struct Case {
    const char* pattern;
    const char* input;
    const char* templ;
    const char* want;
  };
  const Case cases[] = {
      {"^[0-9]*_(.*)", "01_About_Us", "$1", "About_Us"},
      {"^[0-9]*_(.*)", "_drafts", "$1", "drafts"},
      {"^[0-9]*_(.*)", "About_Us", "$1", "About_Us"},
      {"^[0-9]*_(.*)", "2021", "$1", "2021"},
      {"^[0-9]+_", "01_x", "$1", "x"},  // no group: empty
      {"(.*).md$", "about.md", "$1", "about"},
      {"(.*).md$", "READMExmd", "$1", "README"},  // unescaped point
      {"a*", "baaac", "-", "-b-c-"},              // empty match right after a match is skipped
      {"x*", "", "-", "-"},
      {"(?P<n>b)", "abc", "[${n}]", "a[b]c"},
      {"(b)", "abc", "$1x", "ac"},  // "$1x" names the group "1x"
      {"(b)", "abc", "${1}x", "abxc"},
      {"(b)", "abc", "$$1", "a$1c"},
      {"(b)", "abc", "$", "a$c"},
      {"(b)", "abc", "${", "a${c"},
      {"(b)", "abc", "$2", "ac"},  // missing group
      {"é", "aéé", "e", "aee"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Replace(c.pattern, c.input, c.templ), c.want)
        << c.pattern << " on " << c.input << " with " << c.templ;
  }
}

TEST(RegexpTest, CompileErrorCarriesLibraryText) {
  std::string err;
  EXPECT_EQ(CompileRegexp("(", &err), nullptr);
  EXPECT_NE(err.find("missing )"), std::string::npos) << err;
}

// Deep nesting costs matching memory by the square of the depth: refused before compiling.
// Parentheses that are escaped, in a class or quoted do not count.
TEST(RegexpTest, NestingIsBounded) {
  auto nested = [](int depth) { return std::string(depth, '(') + "a" + std::string(depth, ')'); };
  std::string err;
  EXPECT_EQ(CompileRegexp(nested(30000), &err), nullptr);
  EXPECT_EQ(err,
            "error parsing regexp: expression nests too deeply (more than 1000 levels of "
            "groups)");
  EXPECT_EQ(CompileRegexpCached(nested(1001), &err), nullptr);
  EXPECT_NE(err.find("nests too deeply"), std::string::npos);
  EXPECT_NE(CompileRegexp(nested(1000), &err), nullptr) << err;

  const std::string flat_parens[] = {
      "[" + std::string(2000, '(') + "]",
      "[]" + std::string(2000, '(') + "]",
      "\\Q" + std::string(2000, '(') + "\\E",
  };
  for (const auto& p : flat_parens) EXPECT_NE(CompileRegexp(p, &err), nullptr) << p.substr(0, 8);
  std::string escaped;
  for (int i = 0; i < 2000; ++i) escaped += "\\(";
  EXPECT_NE(CompileRegexp(escaped, &err), nullptr) << err;
}

TEST(RegexpTest, GetRegexpParams) {
  std::string err;
  auto re = CompileRegexp(R"((?P<year>\d{4})-(?P<slug>[a-z]+)(x)?(\.md|\.txt))", &err);
  ASSERT_TRUE(re) << err;
  using Params = std::map<std::string, std::string>;
  // The unnamed groups share the empty name; the last one (the extension) wins.
  EXPECT_EQ(GetRegexpParams(*re, "post-2021-hello.md"),
            (Params{{"year", "2021"}, {"slug", "hello"}, {"", ".md"}}));
  EXPECT_EQ(GetRegexpParams(*re, "notes.md"), Params{});
  auto optional = CompileRegexp("(?P<a>a)|(?P<b>b)", &err);
  EXPECT_EQ(GetRegexpParams(*optional, "b"), (Params{{"a", ""}, {"b", "b"}}));
}

}  // namespace
}  // namespace quorvel::helper
