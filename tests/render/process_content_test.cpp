// The page loop: pages made from a configured text (generated nodes) render through the same
// path as files, and a failure comes back as the error that ends the run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "config/global_config.h"
#include "config/path_config.h"
#include "helper/file_io.h"
#include "render/process_content.h"
#include "tree/tree_node.h"

namespace quorvel::render {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory under the system temp directory, named after the process id,
// with empty content and templates directories and a page.html template printing the body and
// Data.k.
class ProcessContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv-render-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content");
    fs::create_directories(dir_ / "templates");
    std::ofstream(dir_ / "templates" / "page.html") << "[{{ Body }}|{{ Data.k }}]";
  }

  // The site of a run in the test's directory.
  config::GlobalConfig SiteConfig() const {
    config::GlobalConfig c;
    c.Directories.Input = dir_.string();
    c.Directories.Output = (dir_ / "out").string();
    return c;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void Write(const fs::path& p, const std::string& text) {
    // Making the parent first lets tests write into directories that do not exist yet, such as
    // content/sub.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }

  // Reads the content written so far into `root`.
  void ReadTree(const Site& site, tree::TreeNode& root) {
    // The output directory comes from the site config, so rendered pages land under dir_/out.
    root.Run().OutputDir = site.Config.Directories.Output;
    EXPECT_TRUE(root.ReadContentDir((dir_ / "content").string(), (dir_ / "out").string(), "",
                                    config::DefaultPathConfig())
                    .ok());
  }

  // The error of a run over the content written so far; the run must fail.
  helper::Error FailingRun() {
    Site site(SiteConfig());
    tree::TreeNode root;
    ReadTree(site, root);
    helper::Status processed = ProcessContent(site, root);
    EXPECT_FALSE(processed);
    // When the run succeeds, the check above already fails, and an empty Error is returned instead
    // of calling error() on a success.
    return processed ? helper::Error{} : processed.error();
  }

  std::string Read(const fs::path& p) {
    auto text = helper::ReadFile(p.string());
    EXPECT_TRUE(text) << p;
    return text ? text.value() : std::string();
  }

  fs::path dir_;
};

TEST_F(ProcessContentTest, InputStringAndEmptyPages) {
  Site site(SiteConfig());
  tree::TreeNode root;
  ReadTree(site, root);
  EXPECT_TRUE(root.addSubNode("page.html", "with text", "", tmpl::Value(tmpl::Map{{"k", "v"}}), "",
                              "*hi*", false));
  EXPECT_TRUE(root.addSubNode("page.html", "empty", "", tmpl::Value(), "", "", false));
  // Sub[1] is the node named "empty"; dropping its text leaves a page that still renders, as
  // "[|]".
  root.Sub[1]->Config.Index->InputString.reset();  // a generated page without text
  ASSERT_TRUE(ProcessContent(site, root));
  EXPECT_EQ(Read(dir_ / "out" / "with-text" / "index.html"), "[<p><em>hi</em></p>\n|v]");
  EXPECT_EQ(Read(dir_ / "out" / "empty" / "index.html"), "[|]");
}

// Each failure answers the documented line, how it ends the run and the place it names; the
// pages after it are not written.
TEST_F(ProcessContentTest, FailuresComeBackAsFinalErrors) {
  const std::string content = (dir_ / "content").string();
  const std::string out = (dir_ / "out").string();
  Write(dir_ / "content" / "a.md", "---\nMeta: [x\n---\nA");
  Write(dir_ / "content" / "b.md", "B");
  helper::Error e = FailingRun();
  EXPECT_EQ(e.message, "could not parse YAML header from '" + content +
                           "/a.md' (Error: yaml-cpp: error at line 3, column 1: end of sequence "
                           "flow not found)");
  EXPECT_EQ(std::tie(e.file, e.line, e.column), std::tuple(content + "/a.md", 3, 1));
  EXPECT_EQ(e.ending, base::Ending::kExit);
  // b.md is valid on its own, so a missing b.html shows it was not rendered once the run failed.
  EXPECT_FALSE(fs::exists(dir_ / "out" / "b.html"));

  Write(dir_ / "content" / "a.md", "A");
  Write(dir_ / "templates" / "base.html", "x\n{% if %}");
  e = FailingRun();
  EXPECT_TRUE(e.message.starts_with("could not parse template '" + (dir_ / "templates").string() +
                                    "/base.html': [Error (where: parser) in "))
      << e.message;
  EXPECT_EQ(std::tie(e.file, e.line, e.sender),
            std::tuple((dir_ / "templates" / "base.html").string(), 2, "parser"));
  EXPECT_EQ(e.ending, base::Ending::kPlainLine);

  Write(dir_ / "templates" / "base.html", "[{{ Body }}]");
  // The content root's config sets Filename.Ignore to an unclosed group, so compiling the pattern
  // fails while a.md is handled, and the error names a.md as its file.
  Write(dir_ / "content" / "config.yml", "Filename: {Ignore: '('}\n");
  e = FailingRun();
  EXPECT_TRUE(e.message.starts_with("could not compile filename.ignore regexp '(' for file '" +
                                    content + "/a.md' (Error: "))
      << e.message;
  EXPECT_EQ(e.file, content + "/a.md");

  fs::remove(dir_ / "content" / "config.yml");
  // The same kind of bad pattern in a subdirectory's Path.IgnoreForNav gives an error that names
  // the directory content/sub instead of a file.
  Write(dir_ / "content" / "sub" / "config.yml", "Path: {IgnoreForNav: '['}\n");
  e = FailingRun();
  EXPECT_TRUE(e.message.starts_with("could not compile IngoreForNav regexp '[' in '" + content +
                                    "/sub' (Error: "))
      << e.message;

  fs::remove_all(dir_ / "content" / "sub");
  fs::remove_all(dir_ / "out");
  // With the output cleared and a regular file at out/sub, making the output directory for
  // content/sub fails; the error names that output path and ends with kExit.
  Write(dir_ / "out" / "sub", "a file in the way");
  fs::create_directories(dir_ / "content" / "sub");
  e = FailingRun();
  EXPECT_EQ(e.message, "output directory '" + out + "/sub' is no directory");
  EXPECT_EQ(std::tie(e.file, e.ending), std::tuple(out + "/sub", base::Ending::kExit));
}

TEST(OutputFilenameTest, Rules) {
  config::PathConfig defaults = config::DefaultPathConfig();
  // Here OutputFilename returns a result that is read with value().
  EXPECT_EQ(OutputFilename("README.md", defaults, "x").value(), "index.html");
  EXPECT_EQ(OutputFilename("about.md", defaults, "x").value(), "about.html");
  config::PathConfig no_output = defaults;
  no_output.Index->OutputFile = "";
  EXPECT_EQ(OutputFilename("README.md", no_output, "x").value(), "README.html");
  config::PathConfig no_group = defaults;
  // Strip "\\.md$" removes only a trailing .md: a.md becomes a.html, while b.txt keeps its name
  // and gets .html appended.
  no_group.Filename->Strip = "\\.md$";
  EXPECT_EQ(OutputFilename("a.md", no_group, "x").value(), "a.html");
  EXPECT_EQ(OutputFilename("b.txt", no_group, "x").value(), "b.txt.html");
  config::PathConfig generated = defaults;
  // An index made from a string, with no input file, takes its configured OutputFile, page.html.
  generated.Index =
      config::IndexConfig{.InputFile = "", .InputString = "x", .OutputFile = "page.html"};
  EXPECT_EQ(OutputFilename("", generated, "InputString").value(), "page.html");
}

}  // namespace
}  // namespace quorvel::render
