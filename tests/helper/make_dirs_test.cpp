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

TEST(SysErrorTest, Text) {
  EXPECT_EQ(SysError("open", "site/config.yml", ENOENT),
            "open site/config.yml: no such file or directory");
  EXPECT_EQ(SysError("stat", "a/b", ENOTDIR), "stat a/b: not a directory");
}

}  // namespace
}  // namespace quorvel::helper
