// Final errors: the line the owner of a run step logs, worded where the failure was met.
#include "helper/result.h"

#include <gtest/gtest.h>

#include <tuple>

namespace quorvel::helper {
namespace {

TEST(FinalErrorTest, WordingAndPlace) {
  const Error cause{"parser", "bad token", "t.html", 3, 7};
  Error e = FailWith(cause, "could not parse '%s' (%d%%)", "a.md", 5);
  EXPECT_EQ(e.message, "could not parse 'a.md' (5%) (Error: bad token)");
  EXPECT_EQ(std::tie(e.sender, e.file, e.line, e.column),
            std::tie(cause.sender, cause.file, cause.line, cause.column));
  EXPECT_EQ(e.ending, base::Ending::kExit);
  EXPECT_EQ(Failf("x %s", "y").message, "x y");
  EXPECT_EQ(Failf("x").ending, base::Ending::kExit);
  EXPECT_EQ(Aborting(FailWith(cause, "x")).ending, base::Ending::kAbort);

  // A final cause stays as it is: the innermost failure words the end.
  const Error inner = FailWith(Fail("disk full"), "could not write '%s'", "o.html");
  const Error outer = FailWith(inner, "could not render '%s'", "a.md");
  EXPECT_EQ(outer.message, "could not write 'o.html' (Error: disk full)");
  EXPECT_EQ(base::InFile(outer, "a.md").file, "a.md");
  EXPECT_EQ(base::InFile(FailWith(cause, "x"), "a.md").file, "t.html");
}

}  // namespace
}  // namespace quorvel::helper
