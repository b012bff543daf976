#include "helper/copy.h"
#include "helper/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest.h>

namespace quorvel::helper {
namespace {

class MakeDirsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "/make_dirs_XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  static bool IsDir(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  }

  std::string root_;
};

TEST_F(MakeDirsTest, CreatesMissingParentsWithMode) {
  mode_t old_mask = umask(022);
  EXPECT_EQ(MakeDirs(root_ + "/a/b/c/", 0755), std::nullopt);
  umask(old_mask);
  EXPECT_TRUE(IsDir(root_ + "/a/b/c"));
  struct stat info {};
  ASSERT_EQ(stat((root_ + "/a/b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  // An existing directory is fine.
  EXPECT_EQ(MakeDirs(root_ + "/a/b", 0755), std::nullopt);
}

TEST_F(MakeDirsTest, ReportsWhatIsInTheWay) {
  std::string file = root_ + "/file";
  std::fclose(std::fopen(file.c_str(), "w"));
  EXPECT_EQ(MakeDirs(file, 0755), "mkdir " + file + ": not a directory");
  EXPECT_EQ(MakeDirs(file + "/sub/x", 0755), "mkdir " + file + ": not a directory");
  // A symbolic link to nowhere does not exist for stat, but mkdir cannot replace it.
  std::string link = root_ + "/dangling";
  ASSERT_EQ(symlink((root_ + "/nowhere/x").c_str(), link.c_str()), 0);
  EXPECT_EQ(MakeDirs(link, 0755), "mkdir " + link + ": file exists");
}

TEST(SysErrorTest, Text) {
  EXPECT_EQ(SysError("open", "site/config.yml", ENOENT),
            "open site/config.yml: no such file or directory");
  EXPECT_EQ(SysError("stat", "a/b", ENOTDIR), "stat a/b: not a directory");
}

}  // namespace
}  // namespace quorvel::helper
