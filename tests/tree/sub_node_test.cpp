/*
 * Tests TreeNode::addSubNode, which adds a generated page as a child of a node. Each test first
 * runs ReadContentDir on a temporary content tree, because addSubNode needs a node whose paths and
 * config are already set. The cases check four things: how the page's Data is built from the
 * parent's Data and a context value, which fields the page gets, where generated pages sit among
 * the children, and which names are refused and with which message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/path_config.h"
#include "tests/support/temp_dir.h"
#include "tree/tree_node.h"

namespace quorvel::tree {
namespace {

using config::MapString;
using config::Value;
using testing::TempDir;

// Prints a null map as "<absent>", so a missing Data stays distinct from an empty map, which
// prints as "{}".
std::string DataText(const config::MapPtr& data) {
  return data ? Value(data).ToString() : "<absent>";
}

// A node as ReadContentDir leaves it: paths set, Data and This.Data from `config_yml`.
class SubNodeTest : public ::testing::Test {
 protected:
  // An empty argument writes no config.yml, so the node inherits only the default path config.
  // file.txt is always written, which makes the content directory exist and gives it one plain
  // file.
  void Read(const std::string& config_yml) {
    if (!config_yml.empty()) dir_.Write("content/config.yml", config_yml);
    dir_.Write("content/file.txt", "x");
    EXPECT_TRUE(
        node_.ReadContentDir(dir_.path() + "/content", "out", "", config::DefaultPathConfig())
            .ok());
  }

  TempDir dir_;
  TreeNode node_;
};

// A non-empty key puts ctx under that key in a copy of the parent's Data. An empty key takes a map
// ctx's entries as the whole Data, or gives an empty map when ctx is not a map.
TEST_F(SubNodeTest, DataRules) {
  struct Case {
    std::string parent_yml;
    Value ctx;
    std::string key;
    std::string want;
  };
  const Value entry(MapString{{"title", Value("T")}});
  const std::string parent = "Data: {k: old, keep: 1}\n";
  const Case cases[] = {
      {parent, Value("new"), "k", "{'k': 'new', 'keep': 1}"},
      {parent, entry, "k", "{'k': {'title': 'T'}, 'keep': 1}"},
      {parent, entry, "", "{'title': 'T'}"},  // exactly the entries, nothing inherited
      {parent, Value("text"), "", "{}"},      // not a map: no data at all
      {"", Value(5), "k", "{'k': 5}"},        // no Data anywhere in the chain
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.parent_yml + " key=" + c.key);
    TempDir dir;
    // This is written even when parent_yml is empty, so the last case reads an empty config.yml
    // and the parent ends up with no Data.
    dir.Write("content/config.yml", c.parent_yml);
    TreeNode node;
    EXPECT_TRUE(
        node.ReadContentDir(dir.path() + "/content", "out", "", config::DefaultPathConfig()).ok());
    EXPECT_TRUE(node.addSubNode("t.html", "page", "", c.ctx, c.key, "body", false));
    ASSERT_EQ(node.Sub.size(), 1u);
    EXPECT_EQ(DataText(node.Sub[0]->Config.Data), c.want);
    // Comparing the parent after the add shows the child was given its own map, not the parent's.
    EXPECT_EQ(DataText(node.Config.Data),
              c.parent_yml.empty() ? "<absent>" : "{'k': 'old', 'keep': 1}")
        << "the parent's Data must not change";
  }
}

TEST_F(SubNodeTest, PageFields) {
  Read("This: {Navname: Top, Data: {x: 1}}\nIndex: {OutputFile: main.htm}\nTemplate: base.html\n");
  // With no navname given, it comes from the sub path: the underscore becomes a space and the
  // slashes stay. The slug turns both slashes and underscores into hyphens, so "news/2021/my_item"
  // gives "out/news-2021-my-item".
  EXPECT_TRUE(node_.addSubNode("entry.html", "news/2021/my_item", "", Value(), "", "# Body", true));
  EXPECT_TRUE(node_.addSubNode("", "named", "Shown Name", Value(), "", "", false));
  ASSERT_EQ(node_.Sub.size(), 2u);

  const TreeNode& page = *node_.Sub[0];
  EXPECT_EQ(page.root, &node_);
  EXPECT_EQ(page.InputPath, node_.InputPath + "/news/2021/my_item");
  EXPECT_EQ(page.OutputPath, "out/news-2021-my-item");
  EXPECT_EQ(page.Config.This.Navname, "news/2021/my item");
  EXPECT_EQ(DataText(page.Config.This.Data), "<absent>");  // This is never inherited
  EXPECT_EQ(page.Config.Template, "entry.html");
  // The single empty input name and the empty Index InputFile mean the body comes from
  // InputString. OutputFile "main.htm" is carried over from the parent's Index.
  EXPECT_EQ(page.InputFiles, std::vector<std::string>{""});
  EXPECT_TRUE(page.Hidden);
  ASSERT_TRUE(page.Config.Index);
  EXPECT_EQ(page.Config.Index->InputFile, "");
  EXPECT_EQ(page.Config.Index->OutputFile, "main.htm");
  EXPECT_EQ(page.Config.Index->InputString, "# Body");

  const TreeNode& named = *node_.Sub[1];
  EXPECT_EQ(named.Config.This.Navname, "Shown Name");
  EXPECT_EQ(named.Config.Template, "");  // set even when empty
  EXPECT_FALSE(named.Hidden);
}

TEST_F(SubNodeTest, DefaultIndexOutputFile) {
  // The parent's Index sets only InputFile, so the page's OutputFile falls back to "index.html".
  Read("Index: {InputFile: README.md}\n");
  EXPECT_TRUE(node_.addSubNode("t.html", "p", "", Value(), "", "", false));
  EXPECT_EQ(node_.Sub[0]->Config.Index->OutputFile, "index.html");
}

TEST_F(SubNodeTest, PathThroughAFileIsNotAConfigFile) {
  // "file.txt/x/config.yml" cannot exist: the page is built, not reported as unreadable.
  Read("");
  EXPECT_TRUE(node_.addSubNode("t.html", "file.txt/x", "", Value(), "", "", false));
  EXPECT_EQ(node_.Sub[0]->OutputPath, "out/file-txt-x");
}

TEST_F(SubNodeTest, GeneratedPagesComeFirst) {
  dir_.Write("content/b_dir/README.md", "b");
  dir_.Write("content/a_dir/README.md", "a");
  const std::string content = dir_.path() + "/content";
  TreeNode root;
  // The hook runs while the tree is being read. A page added there for the root comes before the
  // disk directories, even though "z_generated" sorts after them. A page added after reading is
  // appended at the end.
  root.Run().handleCollections = [&](TreeNode& node) -> helper::Status {
    if (node.InputPath == content) {
      EXPECT_TRUE(node.addSubNode("t.html", "z_generated", "", Value(), "", "", false));
    }
    return {};
  };
  EXPECT_TRUE(root.ReadContentDir(content, "out", "", config::DefaultPathConfig()).ok());
  root.Run().handleCollections = nullptr;
  EXPECT_TRUE(
      root.addSubNode("t.html", "rendered", "", Value(), "", "", true));  // as fnRender does later

  std::vector<std::string> order;
  for (size_t i = 0; i < root.Sub.size(); ++i) order.push_back(root.Sub[i]->OutputPath);
  EXPECT_EQ(order, (std::vector<std::string>{"out/z-generated", "out/a-dir", "out/b-dir",
                                             "out/rendered"}));
}

// A generated page never shares its output directory: not with its parent (a name that
// slugs to nothing), not with another generated page, not with a directory on disk. Nothing
// is added when a page is refused.
TEST_F(SubNodeTest, RefusedNames) {
  // guide is written before Read, so it becomes a disk child. "A" is then added first, so that "a"
  // collides with its output directory "out/a".
  dir_.Write("content/guide/README.md", "g");
  Read("");
  ASSERT_TRUE(node_.addSubNode("t.html", "A", "", Value(), "", "", false, "collection 'c'"));
  struct Case {
    std::string sub_dir;
    std::string tpl;
    std::string error;
  };
  // Names that slug to nothing would write into the parent's "out"; "01_" empties once the default
  // Strip removes its prefix. Strings with a NUL are built with an explicit length, and the
  // message shows the NUL as \0.
  const Case cases[] = {
      {"?!?", "t.html", "'?!?' of collection 'c' gives an empty output directory name"},
      {"  ", "t.html", "'  ' of collection 'c' gives an empty output directory name"},
      {"~", "t.html", "'~' of collection 'c' gives an empty output directory name"},
      {"", "t.html", "'' of collection 'c' gives an empty output directory name"},
      {"01_", "t.html", "'01_' of collection 'c' gives an empty output directory name"},
      {"a", "t.html",
       "'a' of collection 'c' writes into 'out/a', the output directory of 'A' of collection 'c'"},
      {"guide", "t.html",
       "'guide' of collection 'c' has the name of the content directory '" + node_.InputPath +
           "/guide'"},
      {"Guide", "t.html",
       "'Guide' of collection 'c' writes into 'out/guide', the output directory of content "
       "directory '" +
           node_.InputPath + "/guide'"},
      {std::string("README.md\0", 10), "t.html",
       "'README.md\\0' of collection 'c': the name holds a NUL character"},
      {"b", std::string("t.html\0x", 8),
       "'b' of collection 'c': the template name 't.html\\0x' holds a NUL character"},
  };
  for (const auto& c : cases) {
    const helper::Status added =
        node_.addSubNode(c.tpl, c.sub_dir, "", Value(), "", "", false, "collection 'c'");
    ASSERT_FALSE(added) << c.sub_dir;
    EXPECT_EQ(added.error().message, c.error);
  }
  // Only guide and A remain, so no refused call left a child behind.
  EXPECT_EQ(node_.Sub.size(), 2u);  // guide and A
}

// Directories read from disk may share an output directory (their files are checked one by
// one when they are written); a generated page coming after them may not.
TEST_F(SubNodeTest, DiskDirectoriesShareGeneratedDoNot) {
  // Both directories slug to "out/news" and are accepted, but a generated "News" after them is
  // refused.
  dir_.Write("content/01_News/a.md", "a");
  dir_.Write("content/02_news/b.md", "b");
  Read("");
  ASSERT_EQ(node_.Sub.size(), 2u);
  EXPECT_EQ(node_.Sub[0]->OutputPath, node_.Sub[1]->OutputPath);
  EXPECT_FALSE(node_.addSubNode("t.html", "News", "", Value(), "", "", false, "fnRender"));
}

}  // namespace
}  // namespace quorvel::tree
