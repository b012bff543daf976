// A file's identity (device and inode): whether two paths name the same file, whatever
// their texts say. Any thread.
#pragma once

#include <sys/stat.h>

#include <string>

namespace quorvel::helper {

// `ino` 0 stands for none (no file has inode 0).
struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
  explicit operator bool() const { return ino != 0; }
};

inline FileId IdOf(const struct stat& st) {
  return {st.st_dev, st.st_ino};
}

// The identity of what is at `path` itself (a link is not followed), or none.
inline FileId IdAt(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? IdOf(st) : FileId{};
}

// The identity of what `path` leads to (links followed), or none.
inline FileId IdBehind(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? IdOf(st) : FileId{};
}

}  // namespace quorvel::helper
