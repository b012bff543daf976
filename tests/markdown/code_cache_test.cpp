#include "markdown/code_cache.h"

#include <string>

#include <gtest/gtest.h>

#include "highlight/highlight.h"

namespace quorvel::markdown {
namespace {

// A kept block is the highlighter's answer for exactly its language, style and code: blocks
// that differ in any one of them, or whose parts would join to the same text, never share one.
TEST(CodeCacheTest, AnswersWhatTheHighlighterAnswersForTheSameTriple) {
  struct Case {
    std::string code, language, style;
  };
  const Case cases[] = {
      {"x = 1  # one\n", "python", "monokai"},   {"x = 1  # one\n", "cpp", "monokai"},
      {"x = 1  # one\n", "python", "swapoff"},   {"#!/bin/sh\necho hi\n", "", "monokai"},
      {"x = 1\n", "python", "monokai"},          {"x = 1\n", "pytho", "nmonokai"},
      {"bad \xff utf-8\n", "python", "monokai"},
  };
  for (int round = 0; round < 2; ++round) {  // the second round is answered from the cache
    for (const Case& c : cases) {
      EXPECT_EQ(CachedCodeToHtml(c.code, c.language, c.style),
                highlight::CodeToHtml(c.code, c.language, c.style))
          << c.language << "/" << c.style << ": " << c.code;
    }
  }
  EXPECT_FALSE(CachedCodeToHtml("bad \xff utf-8\n", "python", "monokai"));
}

}  // namespace
}  // namespace quorvel::markdown
