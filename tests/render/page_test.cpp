// Pages with a YAML header: what the header reading must survive.
#include "render/page.h"

#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "config/global_config.h"
#include "config/path_config.h"

namespace quorvel::render {
namespace {

// The root of a content tree without directories.
void MakeRoot(tree::TreeNode& root) {
  root.Run().OutputDir = "/nowhere/out";
  root.OutputPath = "/nowhere/out";
  root.Config = config::DefaultPathConfig();
  root.root = &root;
}

// Tabs become four spaces each in linear time (one replace per tab took 15 seconds for
// 1.6 million of them).
TEST(ProcessMarkdownWithHeader, ManyTabsInTheHeader) {
  Site site(config::GlobalConfig{});
  tree::TreeNode root;
  MakeRoot(root);
  const std::string text = "---\nMeta:\n\tTitle: T\n#" + std::string(3200000, '\t') + "\n---\nbody";
  const std::clock_t start = std::clock();  // processor time: steady on a busy machine
  Page page = processMarkdownWithHeader(site, root, text, "page.md").value();
  const double took = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  ASSERT_TRUE(page.Config.Meta);
  EXPECT_EQ(page.Config.Meta->Title, "T");
  EXPECT_EQ(page.Context->at("Body").ToString(), "<p>body</p>\n");
  EXPECT_LT(took, 20.0);
}

// Only a first line that is exactly "---" (with the CR of a CR LF file) opens a header.
TEST(SplitHeader, OpenerIsALineOfExactlyThreeDashes) {
  struct Case {
    std::string text;
    std::optional<std::string> header;  // nothing: no header, the whole text is the body
  };
  const Case cases[] = {
      {"---\na: 1\n---\nbody", "---\na: 1\n---\n"},
      {"---\r\na: 1\r\n---\r\nbody", "---\r\na: 1\r\n---\r\n"},
      {"---\n---\nbody", "---\n---\n"},
      {"---\n\n---\nbody", "---\n\n---\n"},
      {"-----\ntext\n---\nmore", std::nullopt},
      {"---title: x\n---\nbody", std::nullopt},
      {"--- \na: 1\n---\nbody", std::nullopt},
      {"---\na: 1\n---", std::nullopt},
  };
  for (const auto& c : cases) {
    PageText split = SplitHeader(c.text);
    EXPECT_EQ(split.Header, c.header) << c.text;
    const size_t header_size = c.header ? c.header->size() : 0;
    EXPECT_EQ(split.Body, std::string_view(c.text).substr(header_size)) << c.text;
  }
}

}  // namespace
}  // namespace quorvel::render
