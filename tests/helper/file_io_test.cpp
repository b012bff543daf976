/*
 * These tests cover ReadFile, WriteFile and ListDir. Each reports failures as "operation path:
 * reason". ReadFile follows links but reads only regular files, refusing FIFOs and devices before
 * any read could block or never end. WriteFile replaces links, FIFOs and hard-linked files with a
 * new regular file, so nothing outside the path changes. ListDir sorts entries by name and
 * classifies each one without following links.
 */
#include "helper/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <gtest/gtest.h>

#include "helper/list_dir.h"
#include "tests/support/temp_dir.h"

namespace quorvel::helper {
namespace {

using testing::Exists;
using testing::ReadText;
using testing::TempDir;
using testing::WriteText;

TEST(ReadFileTest, ReadsRegularFilesOnlyWithoutBlocking) {
  TempDir dir;
  WriteText(dir / "page.md", "# Page\n");
  ASSERT_EQ(symlink("page.md", (dir / "link.md").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);  // would hang a blocking open
  mkdir((dir / "sub").c_str(), 0755);
  for (const char* name : {"page.md", "link.md"}) {
    auto text = ReadFile(dir / name);
    ASSERT_TRUE(text) << name;
    EXPECT_EQ(text.value(), "# Page\n");
  }
  struct Case {
    std::string path;
    std::string message;
    int errnum;
  };
  const Case cases[] = {
      {dir / "fifo", "read " + (dir / "fifo") + ": not a regular file", 0},
      {"/dev/zero", "read /dev/zero: not a regular file", 0},  // would never end
      {dir / "sub", "read " + (dir / "sub") + ": is a directory", EISDIR},
      {dir / "none", "open " + (dir / "none") + ": no such file or directory", ENOENT},
  };
  for (const Case& c : cases) {
    // Starting at -1 shows that ReadFile sets the value even when there is no system error; that
    // case is reported as 0.
    int errnum = -1;
    auto text = ReadFile(c.path, &errnum);
    ASSERT_FALSE(text) << c.path;
    EXPECT_EQ(text.error().message, c.message);
    EXPECT_EQ(errnum, c.errnum) << c.path;
  }
}

TEST(WriteFileTest, ReplacesWhatIsNoRegularFileInsteadOfWritingThroughIt) {
  TempDir dir;
  WriteText(dir / "outside.txt", "keep");
  ASSERT_EQ(symlink((dir / "outside.txt").c_str(), (dir / "link.html").c_str()), 0);
  ASSERT_EQ(symlink((dir / "missing/x").c_str(), (dir / "dangling.html").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo.html").c_str(), 0644), 0);
  // After the write, "served.html" still holds the old text. The write therefore makes a new file
  // rather than truncating the shared one in place.
  WriteText(dir / "served.html", "old page");  // a hard link keeps its content
  ASSERT_EQ(link((dir / "served.html").c_str(), (dir / "hard.html").c_str()), 0);
  for (const char* name : {"link.html", "dangling.html", "fifo.html", "new.html", "hard.html"}) {
    ASSERT_TRUE(WriteFile(dir / name, "page", 0644)) << name;
    struct stat st;
    ASSERT_EQ(lstat((dir / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
    EXPECT_EQ(ReadText(dir / name), "page") << name;
  }
  EXPECT_EQ(ReadText(dir / "outside.txt"), "keep");
  EXPECT_EQ(ReadText(dir / "served.html"), "old page");
  // Writing through the dangling link would have needed this directory; its absence shows the link
  // itself was replaced.
  EXPECT_FALSE(Exists(dir / "missing"));

  // An existing file is truncated; a directory in the way is an error.
  WriteText(dir / "old.html", "a much longer old text");
  ASSERT_TRUE(WriteFile(dir / "old.html", "new", 0644));
  EXPECT_EQ(ReadText(dir / "old.html"), "new");
  // A directory at the target path is not replaced; the open fails instead.
  auto failed = WriteFile(dir.path(), "x", 0644);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "open " + dir.path() + ": is a directory");
}

TEST(ListDirTest, SortsByNameAndDoesNotFollowLinks) {
  TempDir dir;
  WriteText(dir / "b.md", "");
  WriteText(dir / "A/x", "");
  ASSERT_EQ(symlink("A", (dir / "a-link").c_str()), 0);
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::vector<DirEntry> entries;
  ASSERT_TRUE(ListDir(dir.path(), entries));
  std::vector<std::pair<std::string, EntryKind>> got;
  for (const auto& e : entries) got.emplace_back(e.name, e.kind);
  // Names sort by byte value, so uppercase "A" comes first. "a-link" is reported as a link even
  // though it points to a directory.
  const std::vector<std::pair<std::string, EntryKind>> want = {{"A", EntryKind::kDirectory},
                                                               {"a-link", EntryKind::kSymlink},
                                                               {"b.md", EntryKind::kRegular},
                                                               {"fifo", EntryKind::kOther}};
  EXPECT_EQ(got, want);

  // The vector filled by the earlier call is passed again; only the error is checked.
  auto missing = ListDir(dir / "none", entries);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message, "open " + (dir / "none") + ": no such file or directory");
}

}  // namespace
}  // namespace quorvel::helper
