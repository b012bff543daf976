#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <re2/re2.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "config/path_config.h"
#include "logger/logger.h"
#include "tests/support/temp_dir.h"
#include "tree/tree_node.h"

namespace quorvel::tree {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using Names = std::vector<std::string>;

// The child read from the directory `name`.
const TreeNode& Child(const TreeNode& node, const std::string& name) {
  for (const auto& sub : node.Sub) {
    if (sub->InputPath == node.InputPath + "/" + name) return *sub;
  }
  ADD_FAILURE() << "no child " << name << " in " << node.InputPath;
  static const TreeNode kNone;
  return kNone;
}

std::string DataText(const config::MapPtr& data) {
  return data ? config::Value(data).ToString() : "<absent>";
}

// The fixture content tree, copied so that a symbolic link and a non-UTF-8 name can be added.
class ContentTreeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    content_ = dir_.path() + "/content";
    fs::copy(QV_SOURCE_DIR "/tests/tree/fixtures/content", content_, fs::copy_options::recursive);
    fs::create_directory_symlink("About", content_ + "/link_dir");
    fs::create_directory(content_ + "/caf\xe9 bar");
    // Dot files are no content, except .htaccess and .well-known, copied as other files.
    for (const char* name : {"/.git", "/.git/sub", "/.well-known", "/.hidden_dir"}) {
      fs::create_directory(content_ + name);
    }
    for (const char* name : {"/.git/config", "/.env", "/.DS_Store", "/.htaccess", "/.x.md",
                             "/.well-known/security.txt"}) {
      testing::WriteText(content_ + name, "x");
    }
    EXPECT_TRUE(root_.ReadContentDir(content_, "out", "", config::DefaultPathConfig()).ok());
  }

  TempDir dir_;
  std::string content_;
  TreeNode root_;
};

TEST_F(ContentTreeTest, RootFilesAndOrder) {
  EXPECT_EQ(root_.InputPath, content_);
  EXPECT_EQ(root_.OutputPath, "out");
  EXPECT_EQ(root_.root, &root_);
  EXPECT_EQ(root_.InputFiles, (Names{"README.md"}));  // .md and .x.md are hidden
  // Notes.MD is not Markdown (case-sensitive); the link to a directory is a file.
  EXPECT_EQ(root_.OtherFiles,
            (Names{".htaccess", ".well-known", "Notes.MD", "link_dir", "style.css"}));
  Names subs;
  for (const auto& sub : root_.Sub) {
    subs.push_back(sub->InputPath.substr(content_.size() + 1));
    EXPECT_EQ(sub->root, &root_);
    EXPECT_FALSE(sub->Hidden);
  }
  EXPECT_EQ(subs, (Names{"01_", "01_About_Us", "01_News", "02_news", "03_Blog", "07_nogroup",
                         "About", "Misc", "caf\xe9 bar"}));
}

TEST_F(ContentTreeTest, NavnamesAndOutputDirectories) {
  struct Case {
    const TreeNode& node;
    std::string navname;
    std::string output;
  };
  const TreeNode& blog = Child(root_, "03_Blog");
  const TreeNode& nogroup = Child(root_, "07_nogroup");
  const TreeNode& misc = Child(root_, "Misc");
  const Case cases[] = {
      {root_, "Home", "out"},
      {Child(root_, "01_"), "", "out"},  // empty slug: the parent's output directory
      {Child(root_, "01_About_Us"), "About Us", "out/about-us"},
      {Child(root_, "01_News"), "News", "out/news"},  // two directories, one output directory
      {Child(root_, "02_news"), "news", "out/news"},
      {blog, "Blog", "out/blog"},
      {Child(blog, "01_Posts"), "Posts", "out/blog/posts"},
      {nogroup, "nogroup", "out/nogroup"},  // Strip without a group: "$1" expands to nothing
      {Child(nogroup, "01_x"), "x", "out/nogroup/x"},
      {Child(root_, "About"), "Start", "out/about"},
      {Child(misc, "config.yml"), "config.yml", "out/misc/config-yml"},
      {Child(root_, "caf\xe9 bar"), "caf\xe9 bar", "out/caf-bar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.node.Config.This.Navname.value_or("<absent>"), c.navname) << c.node.InputPath;
    EXPECT_EQ(c.node.OutputPath, c.output) << c.node.InputPath;
  }
}

TEST_F(ContentTreeTest, ConfigInheritance) {
  EXPECT_EQ(DataText(root_.Config.This.Data), "{'root_only': 1}");
  EXPECT_EQ(DataText(root_.Config.Data), "{'shared': 'parent', 'site': 'quorvel'}");

  // Only This from its own file: everything else inherited.
  const TreeNode& about = Child(root_, "About");
  EXPECT_EQ(DataText(about.Config.This.Data), "<absent>");
  EXPECT_EQ(about.Config.Template, "base.html");
  EXPECT_EQ(DataText(about.Config.Data), "{'shared': 'parent', 'site': 'quorvel'}");

  // Without config.yml: no This at all.
  const TreeNode& about_us = Child(root_, "01_About_Us");
  EXPECT_EQ(DataText(about_us.Config.This.Data), "<absent>");
  EXPECT_EQ(DataText(about_us.Config.Data), "{'shared': 'parent', 'site': 'quorvel'}");
  ASSERT_TRUE(about_us.Config.Index);
  EXPECT_EQ(about_us.Config.Index->InputFile, "README.md");

  // Own This.Data exactly as written; own Data wins key by key; own Template wins.
  const TreeNode& blog = Child(root_, "03_Blog");
  EXPECT_EQ(DataText(blog.Config.This.Data), "{'a': 1}");
  EXPECT_EQ(DataText(blog.Config.Data), "{'shared': 'child', 'site': 'quorvel'}");
  EXPECT_EQ(blog.Config.Template, "blog.html");
  const TreeNode& posts = Child(blog, "01_Posts");
  EXPECT_EQ(DataText(posts.Config.This.Data), "<absent>");
  EXPECT_EQ(DataText(posts.Config.Data), "{'shared': 'child', 'site': 'quorvel'}");
  EXPECT_EQ(posts.Config.Template, "blog.html");
  EXPECT_EQ(posts.InputFiles, (Names{"first.md"}));

  // The Path record of a config.yml replaces the inherited one for the whole subtree.
  const TreeNode& x = Child(Child(root_, "07_nogroup"), "01_x");
  ASSERT_TRUE(x.Config.Path);
  EXPECT_EQ(x.Config.Path->Strip, "^[0-9]+_");
  EXPECT_FALSE(x.Config.Path->IgnoreForNav);
}

TEST_F(ContentTreeTest, DebugMessages) {
  logger::SetLogLevel("debug");
  ::testing::internal::CaptureStderr();
  TreeNode root;
  EXPECT_TRUE(
      root.ReadContentDir(content_ + "/03_Blog", "out", "", config::DefaultPathConfig()).ok());
  const std::string log = ::testing::internal::GetCapturedStderr();
  logger::SetLogLevel("notice");
  const std::vector<std::string> wanted = {
      "reading input directory: " + content_ + "/03_Blog",
      "reading config...",
      "merging config with upper config",
      "Template",
      "DIR " + content_ + "/03_Blog/01_Posts",
      "no config.yml found in this directory, using upper configs",
      ".MD " + content_ + "/03_Blog/01_Posts/first.md",
      "calculated output directory: out/posts"};
  for (const auto& want : wanted) {
    EXPECT_NE(log.find(want), std::string::npos) << want << "\n" << log;
  }
  EXPECT_EQ(log.find("FIL "), std::string::npos) << "config.yml is skipped";
}

TEST(ContentTreeEdgeTest, EmptyContentDirectory) {
  TempDir dir;
  TreeNode root;
  EXPECT_TRUE(root.ReadContentDir(dir.path(), "./out/", "", config::DefaultPathConfig()).ok());
  EXPECT_EQ(root.OutputPath, "out");
  EXPECT_EQ(root.Config.This.Navname, "");
  EXPECT_TRUE(root.InputFiles.empty());
  EXPECT_TRUE(root.OtherFiles.empty());
  EXPECT_TRUE(root.Sub.empty());
}

TEST(ContentTreeEdgeTest, OddDirectoryNames) {
  TempDir dir;
  const std::string long_name(255, 'n');
  for (const auto& name : Names{"My Dir", "\xff\xfe", long_name}) {
    ASSERT_TRUE(fs::create_directory(dir.path() + "/" + name)) << name;
  }
  TreeNode root;
  EXPECT_TRUE(root.ReadContentDir(dir.path(), "out", "", config::DefaultPathConfig()).ok());
  ASSERT_EQ(root.Sub.size(), 3u);
  EXPECT_EQ(root.Sub[0]->OutputPath, "out/my-dir");
  EXPECT_EQ(root.Sub[1]->OutputPath, "out/" + long_name);
  EXPECT_EQ(root.Sub[2]->OutputPath, "out");  // nothing but invalid bytes: empty slug
}

TEST(ContentTreeEdgeTest, DeepTree) {
  // 600 levels: the walk's stack use per level must stay small (a listing buffer on the
  // stack of each level overflowed it).
  TempDir dir;
  std::string path = dir.path();
  const int depth = 600;
  for (int i = 0; i < depth; ++i) {
    path += "/a";
    ASSERT_TRUE(fs::create_directory(path));
  }
  TreeNode root;
  EXPECT_TRUE(root.ReadContentDir(dir.path(), "out", "", config::DefaultPathConfig()).ok());
  const TreeNode* node = &root;
  for (int i = 0; i < depth; ++i) {
    ASSERT_EQ(node->Sub.size(), 1u);
    node = node->Sub[0].get();
  }
  EXPECT_TRUE(node->Sub.empty());
}

// A tree that cannot be read answers the failure with the whole line the run ends with.
TEST(ContentTreeErrorTest, FailuresAreAnswered) {
  struct Case {
    const char* name;
    std::function<void(TempDir&)> make;
    const char* pattern;  // searched in the error's message
  };
  const std::vector<Case> cases = {
      {"missing content directory", [](TempDir& dir) { fs::remove_all(dir.path() + "/content"); },
       "^could not read dir '.*/content' \\(Error: open .*/content: no such file or "
       "directory\\)$"},
      {"invalid YAML",
       [](TempDir& dir) { dir.Write("content/sub/config.yml", "Data:\n  a: [1, 2\n"); },
       "^could not parse YAML file '.*/sub/config.yml' \\(Error: .*line.*column"},
      {"wrong kind in YAML",
       [](TempDir& dir) { dir.Write("content/config.yml", "Imaging:\n  Width: wide\n"); },
       "^could not parse YAML file '.*/content/config.yml' \\(Error: "},
      // A link to itself cannot be queried or read (also when running as root).
      {"unreadable config.yml",
       [](TempDir& dir) {
         ASSERT_EQ(symlink("config.yml", (dir.path() + "/content/config.yml").c_str()), 0);
       },
       "^could not read file '.*/config.yml' \\(Error: .*\\)$"},
      {"bad Path.Strip",
       [](TempDir& dir) { dir.Write("content/01_a/config.yml", "Path:\n  Strip: \"([0-9]\"\n"); },
       "^error compiling path.strip regex '\\(\\[0-9\\]' from '.*/content/01_a' \\(Error: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ASSERT_TRUE(fs::create_directory(dir.path() + "/content"));
    c.make(dir);
    TreeNode root;
    const helper::Status read =
        root.ReadContentDir(dir.path() + "/content", "out", "", config::DefaultPathConfig());
    ASSERT_FALSE(read.ok());
    EXPECT_TRUE(RE2::PartialMatch(read.error().message, c.pattern)) << read.error().message;
  }
}

}  // namespace
}  // namespace quorvel::tree
