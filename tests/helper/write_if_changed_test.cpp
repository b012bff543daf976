#include "helper/write_if_changed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "helper/copy.h"
#include "tests/support/temp_dir.h"

namespace quorvel::helper {
namespace {

using testing::LinkTarget;
using testing::MTimeNs;
using testing::ReadText;
using testing::SetMTime;
using testing::TempDir;
using testing::WriteText;

constexpr time_t kLongAgo = 1'600'000'000;
constexpr long long kLongAgoNs = kLongAgo * 1'000'000'000LL;

// Only a file that already holds the bytes keeps its time; the same size with other bytes,
// another size, and a link to a file with the very bytes are all written anew.
TEST(WriteFileIfChangedTest, KeepsOnlyAFileThatHoldsTheBytes) {
  TempDir dir;
  WriteText(dir / "elsewhere.html", "<p>same</p>");
  struct Case {
    const char* name;
    std::string before;  // empty: a link to elsewhere.html
    bool kept;
  };
  const Case cases[] = {
      {"same.html", "<p>same</p>", true},
      {"bytes.html", "<p>SAME</p>", false},
      {"longer.html", "<p>same</p>\n", false},
      {"shorter.html", "<p>", false},
      {"link.html", "", false},
  };
  for (const Case& c : cases) {
    const std::string path = dir / c.name;
    if (c.before.empty()) {
      ASSERT_EQ(symlink((dir / "elsewhere.html").c_str(), path.c_str()), 0);
    } else {
      WriteText(path, c.before);
    }
    SetMTime(path, kLongAgo);
    ASSERT_TRUE(WriteFileIfChanged(path, "<p>same</p>", 0644)) << c.name;
    EXPECT_EQ(ReadText(path), "<p>same</p>") << c.name;
    EXPECT_EQ(MTimeNs(path) == kLongAgoNs, c.kept) << c.name;
    EXPECT_EQ(LinkTarget(path), "<no link>") << c.name;
  }
  EXPECT_EQ(MTimeNs(dir / "elsewhere.html") == kLongAgoNs, false);  // never touched by a link
  // A large file is compared in several pieces; a change in the last one shows.
  std::string big(200000, 'x');
  WriteText(dir / "big.js", big);
  SetMTime(dir / "big.js", kLongAgo);
  ASSERT_TRUE(WriteFileIfChanged(dir / "big.js", big, 0644));
  EXPECT_EQ(MTimeNs(dir / "big.js"), kLongAgoNs);
  big.back() = 'y';
  ASSERT_TRUE(WriteFileIfChanged(dir / "big.js", big, 0644));
  EXPECT_EQ(ReadText(dir / "big.js"), big);
}

// A second copy of an unchanged tree changes no time of a file or a link; a changed file and
// changed permission bits are copied.
TEST(WriteFileIfChangedTest, CopiesKeepUnchangedFilesAndLinks) {
  TempDir dir;
  WriteText(dir / "assets/site.css", "body {}");
  WriteText(dir / "assets/js/app.js", "run();");
  WriteText(dir / "assets/run.sh", "#!/bin/sh\n", 0755);
  ASSERT_EQ(symlink("site.css", (dir / "assets/main.css").c_str()), 0);
  ASSERT_TRUE(CopyTree(dir / "assets", dir / "out"));
  const char* names[] = {"out/site.css", "out/js/app.js", "out/run.sh", "out/main.css"};
  for (const char* name : names) SetMTime(dir / name, kLongAgo);

  ASSERT_TRUE(CopyTree(dir / "assets", dir / "out"));
  for (const char* name : names) EXPECT_EQ(MTimeNs(dir / name), kLongAgoNs) << name;

  WriteText(dir / "assets/js/app.js", "RUN();");  // same size
  chmod((dir / "assets/run.sh").c_str(), 0700);
  ASSERT_TRUE(CopyTree(dir / "assets", dir / "out"));
  EXPECT_EQ(ReadText(dir / "out/js/app.js"), "RUN();");
  EXPECT_NE(MTimeNs(dir / "out/js/app.js"), kLongAgoNs);
  EXPECT_EQ(testing::Mode(dir / "out/run.sh"), 0700u);
  EXPECT_EQ(MTimeNs(dir / "out/site.css"), kLongAgoNs);
}

TEST(WriteFileIfChangedTest, ComparesWithAnOpenSourceFromItsStart) {
  TempDir dir;
  WriteText(dir / "a", "content");
  WriteText(dir / "b", "content");
  WriteText(dir / "c", "CONTENT");
  const int fd = open((dir / "a").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(lseek(fd, 3, SEEK_SET), 3);
  EXPECT_TRUE(FileHoldsSameAs(dir / "b", fd));
  EXPECT_FALSE(FileHoldsSameAs(dir / "c", fd));
  EXPECT_FALSE(FileHoldsSameAs(dir / "missing", fd));
  EXPECT_EQ(lseek(fd, 0, SEEK_CUR), 3);  // the position is not moved
  close(fd);
}

}  // namespace
}  // namespace quorvel::helper
