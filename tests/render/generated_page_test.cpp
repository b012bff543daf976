// Pages made from a configured text (generated nodes) render through the same path as files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "config/global_config.h"
#include "config/path_config.h"
#include "helper/file_io.h"
#include "render/process_content.h"
#include "tree/tree_node.h"

namespace quorvel::render {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh directory under the system temp directory, named after the process id,
// holding an empty content directory and one template, page.html, that prints the page body and
// the k entry of the page data between brackets, so one output file shows both.
class GeneratedPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Removing first clears whatever an earlier run with the same process id left there.
    dir_ = fs::temp_directory_path() / ("qv-render-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "content");
    fs::create_directories(dir_ / "templates");
    // The temporary stream is flushed and closed at the end of the statement, so the template is
    // on disk before the test body runs.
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

  std::string Read(const fs::path& p) {
    auto text = helper::ReadFile(p.string());
    EXPECT_TRUE(text) << p;
    return text ? text.value() : std::string();
  }

  fs::path dir_;
};

TEST_F(GeneratedPageTest, InputStringAndEmptyPages) {
  Site site(SiteConfig());
  tree::TreeNode root;
  // The run's output directory is set before the content tree is read, so pages land under
  // dir_/out.
  root.Run().OutputDir = site.Config.Directories.Output;
  EXPECT_TRUE(root.ReadContentDir((dir_ / "content").string(), (dir_ / "out").string(), "",
                                  config::DefaultPathConfig())
                  .ok());
  EXPECT_TRUE(root.addSubNode("page.html", "with text", "", tmpl::Value(tmpl::Map{{"k", "v"}}), "",
                              "*hi*", false));
  EXPECT_TRUE(root.addSubNode("page.html", "empty", "", tmpl::Value(), "", "", false));
  // Sub[1] is the second node added, "empty"; with no text and no data it must still render, as
  // "[|]".
  root.Sub[1]->Config.Index->InputString.reset();  // a generated page without text
  ProcessContent(site, root);
  EXPECT_EQ(Read(dir_ / "out" / "with-text" / "index.html"), "[<p><em>hi</em></p>\n|v]");
  EXPECT_EQ(Read(dir_ / "out" / "empty" / "index.html"), "[|]");
}

TEST(OutputFilenameTest, Rules) {
  config::PathConfig defaults = config::DefaultPathConfig();
  EXPECT_EQ(OutputFilename("README.md", defaults, "x"), "index.html");
  EXPECT_EQ(OutputFilename("about.md", defaults, "x"), "about.html");
  config::PathConfig no_output = defaults;
  no_output.Index->OutputFile = "";
  EXPECT_EQ(OutputFilename("README.md", no_output, "x"), "README.html");
  config::PathConfig no_group = defaults;
  // Strip "\\.md$" removes only a trailing .md: a.md becomes a.html, while b.txt is unchanged and
  // gets .html appended.
  no_group.Filename->Strip = "\\.md$";
  EXPECT_EQ(OutputFilename("a.md", no_group, "x"), "a.html");
  EXPECT_EQ(OutputFilename("b.txt", no_group, "x"), "b.txt.html");
  config::PathConfig generated = defaults;
  generated.Index =
      config::IndexConfig{.InputFile = "", .InputString = "x", .OutputFile = "page.html"};
  EXPECT_EQ(OutputFilename("", generated, "InputString"), "page.html");
}

}  // namespace
}  // namespace quorvel::render
