// A fresh directory for one test, removed with everything in it when the test ends, and small
// helpers for files in tests. Include as "support/temp_dir.h".
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvel::testing {

class TempDir {
 public:
  TempDir() {
    std::string templ = ::testing::TempDir() + "/qv_test_XXXXXX";
    if (mkdtemp(templ.data())) path_ = templ;
    EXPECT_FALSE(path_.empty()) << "mkdtemp failed";
    // Readable by an unprivileged user: some tests drop privileges in a child process.
    if (!path_.empty()) chmod(path_.c_str(), 0755);
  }
  ~TempDir() { Remove(); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Also for a death test's child process, which ends without running destructors.
  void Remove() {
    if (path_.empty()) return;
    std::error_code ec;
    // Read-only directories left by a test must not keep their content alive.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      if (it->is_directory(ec) && !it->is_symlink(ec)) chmod(it->path().c_str(), 0755);
    }
    std::filesystem::remove_all(path_, ec);
  }

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& rel) const { return path_ + "/" + rel; }

  // Writes `text` to `rel` below the directory, creating the directories on the way.
  void Write(const std::string& rel, const std::string& text) const;

 private:
  std::string path_;
};

// Writes `text` to `path` (directories on the way created) and gives it `mode`.
inline void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

inline void TempDir::Write(const std::string& rel, const std::string& text) const {
  WriteText(path_ + "/" + rel, text);
}

// The text of the symbolic link at `path`, or "<no link>" when it is none.
inline std::string LinkTarget(const std::string& path) {
  char buffer[4096];
  ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
  return n < 0 ? std::string("<no link>") : std::string(buffer, static_cast<size_t>(n));
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Whether anything is at `path`, a dangling link included.
inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// The permission bits at `path` (of a link itself), or 0.
inline mode_t Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The modification time at `path` (of a link itself) in nanoseconds, or -1.
inline long long MTimeNs(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return -1;
  return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Sets the modification time at `path` (of a link itself) to `seconds` since the epoch.
inline void SetMTime(const std::string& path, time_t seconds) {
  const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
  EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

// Death tests that need the process's worker threads re-run the test in a new process
// ("threadsafe"); the child then has a TempDir of its own, so those tests check paths in the
// child. Tests that need no worker fork without exec ("fast") and share the parent's paths.
inline void UseWorkersInDeathTests() {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
}
inline void ForkDeathTests() {
  GTEST_FLAG_SET(death_test_style, "fast");
}

// In a child process of a death test: become an ordinary user, so that permissions apply
// even when the tests run as root.
inline void DropPrivileges() {
  if (geteuid() != 0) return;
  if (setgid(65534) != 0 || setuid(65534) != 0) std::abort();
}

}  // namespace quorvel::testing
