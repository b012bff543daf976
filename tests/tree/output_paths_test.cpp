#include "tree/output_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace quorvel::tree {
namespace {

using testing::TempDir;

// Where each kind of output goes, and which of those places the output directory keeps.
TEST(OutputPathsTest, PlacesOfOutputs) {
  TreeNode node;
  node.Run().OutputDir = "html";
  node.OutputPath = "html/about";
  struct Case {
    const char* what;
    std::string path;
    std::string want;
    bool inside;
  };
  const Case cases[] = {
      {"directory", NodeOutputDir("html/", "team"), "html/team", true},
      {"directory of an empty slug", NodeOutputDir("html/about", ""), "html/about", true},
      {"page", NodeOutputFile(node, "index.html"), "html/about/index.html", true},
      {"page in a sub-directory", NodeOutputFile(node, "a/b.html"), "html/about/a/b.html", true},
      {"page name leading out", NodeOutputFile(node, "../../x.html"), "html/about/../../x.html",
       false},
      {"image", ImageOutputFile(node, "", "a.jpg"), "html/about/a.jpg", true},
      {"image in a target dir", ImageOutputFile(node, "img/", "a.jpg"), "html/about/img/a.jpg",
       true},
      {"image at the top", ImageOutputFile(node, "/img", "a.jpg"), "html/img/a.jpg", true},
      {"image above the top", ImageOutputFile(node, "/../etc", "a.jpg"), "html/etc/a.jpg", true},
      {"image leading out", ImageOutputFile(node, "../../etc", "a.jpg"), "etc/a.jpg", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.path, c.want) << c.what;
    EXPECT_EQ(InsideOutput("html", c.path), c.inside) << c.what;
  }
}

// A link on the way to an output file is replaced by a directory, so the write stays inside;
// a link outside the output directory is the user's and stays.
TEST(OutputPathsTest, ClearWayToReplacesLinksBelowTheOutput) {
  TempDir dir;
  const std::string out = dir.path() + "/out";
  ASSERT_EQ(mkdir(out.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir.path() + "/elsewhere").c_str(), 0755), 0);
  ASSERT_EQ(symlink("../elsewhere", (out + "/img").c_str()), 0);
  ASSERT_EQ(symlink("out", (dir.path() + "/link").c_str()), 0);

  ASSERT_TRUE(ClearWayTo(out, out + "/img/a.jpg").ok());
  struct stat st;
  ASSERT_EQ(lstat((out + "/img").c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));

  ASSERT_TRUE(ClearWayTo(out, dir.path() + "/link/x.html").ok());
  EXPECT_EQ(testing::LinkTarget(dir.path() + "/link"), "out");
}

}  // namespace
}  // namespace quorvel::tree
