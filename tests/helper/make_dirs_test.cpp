#include "helper/copy.h"
#include "helper/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

#include "tests/support/temp_dir.h"

namespace quorvel::helper {
namespace {

class MakeDirsTest : public ::testing::Test {
 protected:
  static bool IsDir(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  testing::TempDir dir_;
  const std::string& root_ = dir_.path();
};

TEST_F(MakeDirsTest, CreatesMissingParentsWithMode) {
  mode_t old_mask = umask(022);
  EXPECT_TRUE(MakeDirs(root_ + "/a/b/c/", 0755));
  umask(old_mask);
  EXPECT_TRUE(IsDir(root_ + "/a/b/c"));
  struct stat info {};
  ASSERT_EQ(stat((root_ + "/a/b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // An existing directory is fine.
  EXPECT_TRUE(MakeDirs(root_ + "/a/b", 0755));
}

TEST_F(MakeDirsTest, ReportsWhatIsInTheWay) {
  std::string file = root_ + "/file";
  std::fclose(std::fopen(file.c_str(), "w"));
  EXPECT_EQ(MakeDirs(file, 0755).error().message, "mkdir " + file + ": not a directory");
  EXPECT_EQ(MakeDirs(file + "/sub/x", 0755).error().message, "mkdir " + file + ": not a directory");
  // A symbolic link to nowhere does not exist for stat, but mkdir cannot replace it.
  std::string link = root_ + "/dangling";
  ASSERT_EQ(symlink((root_ + "/nowhere/x").c_str(), link.c_str()), 0);
  EXPECT_EQ(MakeDirs(link, 0755).error().message, "mkdir " + link + ": file exists");
}

// Links below the root give way to directories; the root, and paths outside it, are left.
TEST_F(MakeDirsTest, ReplaceLinksBelowKeepsWritesInsideTheRoot) {
  const std::string elsewhere = root_ + "/elsewhere";
  ASSERT_TRUE(MakeDirs(elsewhere + "/deep", 0755));
  ASSERT_TRUE(MakeDirs(root_ + "/real/out/a", 0755));
  const std::string out = root_ + "/out";  // the output root itself is a link: followed
  ASSERT_EQ(symlink((root_ + "/real/out").c_str(), out.c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/a/link").c_str()), 0);
  ASSERT_EQ(symlink(elsewhere.c_str(), (out + "/last").c_str()), 0);

  EXPECT_TRUE(ReplaceLinksBelow(out, out + "/a/link/deep/x"));
  EXPECT_TRUE(IsDir(out + "/a/link"));
  EXPECT_FALSE(IsDir(out + "/a/link/deep"));  // a new, empty directory, not the link's target
  EXPECT_TRUE(IsDir(elsewhere + "/deep"));
  // The path itself counts; missing elements end the walk.
  EXPECT_TRUE(ReplaceLinksBelow(out + "/", out + "/last"));
  EXPECT_TRUE(IsDir(out + "/last"));
  EXPECT_TRUE(ReplaceLinksBelow(out, out + "/missing/more"));
  struct stat info {};
  EXPECT_EQ(lstat(out.c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // Not below the root: nothing to do, whatever is there.
  ASSERT_EQ(symlink(elsewhere.c_str(), (root_ + "/outside").c_str()), 0);
  EXPECT_TRUE(ReplaceLinksBelow(out, out + "/../outside/deep"));
  EXPECT_EQ(lstat((root_ + "/outside").c_str(), &info), 0);
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  // A relative root of "." covers relative paths from their first element on.
  ASSERT_EQ(symlink(elsewhere.c_str(), (root_ + "/rel").c_str()), 0);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(root_.c_str()), 0);
  Status rel = ReplaceLinksBelow(".", "rel/x");
  ASSERT_EQ(chdir(cwd), 0);
  EXPECT_TRUE(rel);
  EXPECT_TRUE(IsDir(root_ + "/rel"));
  EXPECT_EQ(lstat((root_ + "/rel").c_str(), &info), 0);
  EXPECT_FALSE(S_ISLNK(info.st_mode));
}

TEST(SysErrorTest, Text) {
  EXPECT_EQ(SysError("open", "site/config.yml", ENOENT),
            "open site/config.yml: no such file or directory");
  EXPECT_EQ(SysError("stat", "a/b", ENOTDIR), "stat a/b: not a directory");
}

}  // namespace
}  // namespace quorvel::helper
