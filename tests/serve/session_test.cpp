#include <gtest/gtest.h>

#include "helper/path_clean.h"
#include "serve/serve.h"
#include "tests/support/temp_dir.h"

namespace quorvel::serve {
namespace {

using quorvel::testing::TempDir;
using quorvel::testing::WriteText;

// Refusals before anything is served come back as errors carrying the whole log text; the
// process goes on.
TEST(SessionTest, RefusalsAreAnsweredAsErrors) {
  TempDir temp;
  WriteText(temp / "site/content/html/old.html", "old");
  // As app/ gives them: cleaned.
  auto dir = [&](const std::string& rel) { return helper::CleanPath(temp / rel); };
  struct Case {
    std::string out_dir;
    std::string message;
  };
  for (const Case& c : std::vector<Case>{
           {dir("missing"), "could not serve output directory '" + dir("missing") +
                                "' (Error: realpath " + dir("missing") +
                                ": no such file or directory)"},
           {dir("site/content/html"), "output directory '" + dir("site/content/html") +
                                          "' lies inside '" + dir("site/content") +
                                          "', which -serve watches for changes"},
       }) {
    Options options;
    options.out_dir = c.out_dir;
    options.watch_trees = {dir("site/content")};
    auto session = Session::Open(options);
    ASSERT_FALSE(session) << c.out_dir;
    EXPECT_EQ(session.error().message, c.message);
  }
}

}  // namespace
}  // namespace quorvel::serve
