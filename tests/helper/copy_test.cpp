#include "helper/copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quorvel::helper {
namespace {

using testing::Exists;
using testing::LinkTarget;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

// Targets that are, or lie inside, the source: the source must come out unharmed.
TEST(CopyTest, NeverWritesIntoItsOwnSource) {
  TempDir dir;
  WriteText(dir / "assets/site.css", "body {}");
  WriteText(dir / "assets/img/a.png", "png");
  struct Case {
    std::string src, dst;
  };
  const Case cases[] = {
      {dir / "assets", dir / "html/../assets"},  // the same directory through ".."
      {dir / "assets", dir / "assets/."},
      {dir / "assets/site.css", dir / "html/../assets/site.css"},  // the same file
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CopyTree(c.src, c.dst)) << c.dst;
    EXPECT_EQ(ReadText(dir / "assets/site.css"), "body {}") << c.dst;
    EXPECT_EQ(ReadText(dir / "assets/img/a.png"), "png") << c.dst;
  }
  ASSERT_TRUE(CopyEntry(dir / "assets/site.css", dir / "assets/./site.css"));
  EXPECT_EQ(ReadText(dir / "assets/site.css"), "body {}");

  // A target inside the source is not copied into itself again and again.
  ASSERT_TRUE(CopyTree(dir / "assets", dir / "assets/copy"));
  EXPECT_EQ(ReadText(dir / "assets/copy/site.css"), "body {}");
  EXPECT_EQ(ReadText(dir / "assets/copy/img/a.png"), "png");
  EXPECT_FALSE(Exists(dir / "assets/copy/copy"));
}

TEST(CopyTest, ReplacesLinksAtTheTargetAndRenewsCopiedLinks) {
  TempDir dir;
  WriteText(dir / "content/a.css", "new");
  ASSERT_EQ(symlink("a.css", (dir / "content/link.css").c_str()), 0);
  WriteText(dir / "elsewhere/a.css", "keep");
  WriteText(dir / "elsewhere/dir/x", "keep");
  mkdir((dir / "out").c_str(), 0755);
  ASSERT_EQ(symlink((dir / "elsewhere/a.css").c_str(), (dir / "out/a.css").c_str()), 0);
  ASSERT_EQ(symlink((dir / "content/a.css").c_str(), (dir / "out/b.css").c_str()), 0);

  // A link left at a file's target is replaced, whatever it points to.
  ASSERT_TRUE(CopyEntry(dir / "content/a.css", dir / "out/a.css"));
  ASSERT_TRUE(CopyEntry(dir / "content/a.css", dir / "out/b.css"));
  for (const char* name : {"out/a.css", "out/b.css"}) {
    EXPECT_EQ(LinkTarget(dir / name), "<no link>") << name;
    EXPECT_EQ(ReadText(dir / name), "new") << name;
  }
  EXPECT_EQ(ReadText(dir / "elsewhere/a.css"), "keep");
  EXPECT_EQ(ReadText(dir / "content/a.css"), "new");

  // A link in the content copies again on every run.
  for (int run = 0; run < 2; ++run) {
    ASSERT_TRUE(CopyEntry(dir / "content/link.css", dir / "out/link.css")) << run;
    EXPECT_EQ(LinkTarget(dir / "out/link.css"), "a.css");
  }

  // Below a tree's target, a link in place of a directory is replaced by a directory.
  WriteText(dir / "assets/dir/x", "asset");
  mkdir((dir / "copy").c_str(), 0755);
  ASSERT_EQ(symlink((dir / "elsewhere/dir").c_str(), (dir / "copy/dir").c_str()), 0);
  ASSERT_TRUE(CopyTree(dir / "assets", dir / "copy"));
  EXPECT_EQ(LinkTarget(dir / "copy/dir"), "<no link>");
  EXPECT_EQ(ReadText(dir / "copy/dir/x"), "asset");
  EXPECT_EQ(ReadText(dir / "elsewhere/dir/x"), "keep");
}

}  // namespace
}  // namespace quorvel::helper
