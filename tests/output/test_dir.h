// A temporary directory for the tests of the output folder, with small file helpers.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace quorvel::output::testing {

class TestDir {
 public:
  TestDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "qv-output-XXXXXX").string();
    path_ = mkdtemp(templ.data());
    // Readable by an unprivileged user: some tests drop privileges in a child process.
    chmod(path_.c_str(), 0755);
  }
  ~TestDir() { Remove(); }
  // Also for a death test's child process, which ends without running destructors.
  void Remove() {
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

 private:
  std::string path_;
};

inline void WriteText(const std::string& path, const std::string& text, mode_t mode = 0644) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  chmod(path.c_str(), mode);
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline mode_t Mode(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// Death tests that need the process's worker threads re-run the test in a new process
// ("threadsafe"); the child then has a TestDir of its own, so those tests check paths in the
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

}  // namespace quorvel::output::testing
