/*
 * Checks how a TreeNode turns link and file paths into paths relative to its own place, given the
 * run's input and output directories set on the node. Links starting with a slash count from the
 * site root and get the node's way back to the output root in front; other links stay relative and
 * are cleaned. Output and input paths resolve against the node's own output or input path, or
 * against the run's output or input directory when they start with a slash.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tree/tree_node.h"

namespace quorvel::tree {
namespace {

class NodePathsTest : public ::testing::Test {
 protected:
  // The run's input and output directories, which nodes made afterwards count from.
  void SetDirs(const std::string& in, const std::string& out) {
    in_dir_ = in;
    out_dir_ = out;
  }

  TreeNode Node(const std::string& input, const std::string& output) const {
    TreeNode n;
    n.InputPath = input;
    n.OutputPath = output;
    n.Run().InputDir = in_dir_;
    n.Run().OutputDir = out_dir_;
    return n;
  }

  std::string in_dir_, out_dir_;
};

TEST_F(NodePathsTest, ExampleTable) {
  SetDirs("site", "html");
  // html/about/team sits two levels below html, so the way back is ../../ and /img/logo.png
  // becomes ../../img/logo.png; a trailing slash is dropped and an empty link resolves to a dot.
  const TreeNode node = Node("site/content/01_About/team", "html/about/team");
  struct Case {
    std::string call;
    std::string got;
    std::string want;
  };
  const Case cases[] = {
      {"CurrentNavPath", node.CurrentNavPath(), "about/team"},
      {"BackToRootPath", node.BackToRootPath(), "../../"},
      {"ResolveNavPath /img/logo.png", node.ResolveNavPath("/img/logo.png"), "../../img/logo.png"},
      {"ResolveNavPath img/logo.png", node.ResolveNavPath("img/logo.png"), "img/logo.png"},
      {"ResolveNavPath ./img/../css/site.css", node.ResolveNavPath("./img/../css/site.css"),
       "css/site.css"},
      {"ResolveNavPath /about/", node.ResolveNavPath("/about/"), "../../about"},
      {"ResolveNavPath /", node.ResolveNavPath("/"), "../.."},
      {"ResolveNavPath empty", node.ResolveNavPath(""), "."},
      {"ResolveNavPath scheme", node.ResolveNavPath("https://x.org/a"), "https:/x.org/a"},
      {"ResolveOutputPath img/a.jpg", node.ResolveOutputPath("img/a.jpg"),
       "html/about/team/img/a.jpg"},
      {"ResolveOutputPath /img/a.jpg", node.ResolveOutputPath("/img/a.jpg"), "html/img/a.jpg"},
      {"ResolveOutputPath ../x.jpg", node.ResolveOutputPath("../x.jpg"), "html/about/x.jpg"},
      {"ResolveOutputPath /../x.jpg", node.ResolveOutputPath("/../x.jpg"), "x.jpg"},
      {"ResolveInputPath pics/a.jpg", node.ResolveInputPath("pics/a.jpg"),
       "site/content/01_About/team/pics/a.jpg"},
      {"ResolveInputPath /assets/a.jpg", node.ResolveInputPath("/assets/a.jpg"),
       "site/assets/a.jpg"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
}

TEST_F(NodePathsTest, RootStaysAbsolute) {
  SetDirs("site", "html");
  const TreeNode root = Node("site/content", "html");
  // At the root the way back is empty, so links from the root keep their leading slash.
  EXPECT_EQ(root.CurrentNavPath(), "");
  EXPECT_EQ(root.BackToRootPath(), "");
  EXPECT_EQ(root.ResolveNavPath("/img/logo.png"), "/img/logo.png");
  EXPECT_EQ(root.ResolveNavPath("/"), "/");
  EXPECT_EQ(root.ResolveNavPath("img/"), "img");
}

TEST_F(NodePathsTest, OutputDirectoryDot) {
  SetDirs(".", ".");
  // With a dot as both directories, results lose the leading ./ and a child one level down needs
  // ../ to reach the root.
  const TreeNode root = Node("./content", ".");
  const TreeNode child = Node("./content/a", "about");
  EXPECT_EQ(root.CurrentNavPath(), "");
  EXPECT_EQ(child.CurrentNavPath(), "about");
  EXPECT_EQ(child.BackToRootPath(), "../");
  EXPECT_EQ(child.ResolveNavPath("/x.css"), "../x.css");
  EXPECT_EQ(child.ResolveInputPath("x.jpg"), "content/a/x.jpg");
  EXPECT_EQ(child.ResolveOutputPath("/x.jpg"), "x.jpg");
}

TEST_F(NodePathsTest, AbsoluteOutputDirectory) {
  SetDirs("/srv/site", "/srv/html");
  // Absolute directories work the same: a/b is the node's place under /srv/html, and /x resolves
  // to /srv/html/x.
  const TreeNode node = Node("/srv/site/content/a", "/srv/html/a/b");
  EXPECT_EQ(node.CurrentNavPath(), "a/b");
  EXPECT_EQ(node.ResolveNavPath("/x"), "../../x");
  EXPECT_EQ(node.ResolveOutputPath("/x"), "/srv/html/x");
}

}  // namespace
}  // namespace quorvel::tree
