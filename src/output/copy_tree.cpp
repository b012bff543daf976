/*
 * Copies a file or directory tree with POSIX calls. CopyTree makes the target's parent
 * directories, then CopyEntry dispatches on the entry's type to CopyDir, CopyLink or CopyFile, and
 * CopyDir calls CopyEntry again for each child in sorted name order. Errors come back as text in
 * an optional, and the first one ends the whole walk. Only the root is examined with stat, so it
 * is followed through a link; entries below it use lstat, so links inside the tree are recreated,
 * not followed.
 */
#include "output/copy_tree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "helper/file_io.h"

namespace quorvel::output {
namespace {

using helper::SysError;
using Error = std::optional<std::string>;

// Only the rwx bits are carried over, so setuid, setgid and sticky bits of a source are dropped.
constexpr mode_t kPermBits = 0777;

// Climbs to the first ancestor that exists, then creates downward. For "out/a/b" with only "out"
// present, it recurses to "out", which returns at once, then makes "out/a" and "out/a/b". An empty
// path, "/" or "." ends the climb.
Error MakeDirs(const std::string& dir) {
  if (dir.empty() || dir == "/" || dir == ".") return std::nullopt;
  struct stat st;
  if (::stat(dir.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? std::nullopt : Error(SysError("mkdir", dir, ENOTDIR));
  }
  size_t slash = dir.find_last_of('/');
  if (slash != std::string::npos) {
    if (Error err = MakeDirs(dir.substr(0, slash))) return err;
  }
  // EEXIST counts as done: for "a/" the recursion on "a" has already made it.
  if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return SysError("mkdir", dir, errno);
  return std::nullopt;
}

// Declared ahead because CopyDir and CopyEntry call each other.
Error CopyEntry(const std::string& from, const std::string& to, const struct stat& st);

Error CopyData(int in, int out, const std::string& from, const std::string& to) {
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return SysError("read", from, errno);
    }
    if (n == 0) return std::nullopt;
    // A write may take fewer bytes than asked, so the rest of the chunk is written from offset
    // done.
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        return SysError("write", to, errno);
      }
      done += w;
    }
  }
}

Error CopyFile(const std::string& from, const std::string& to, mode_t mode) {
  int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return SysError("open", from, errno);
  const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
  // This mode only applies to a newly created file and is reduced by the umask, so fchmod sets the
  // final bits after the data.
  int out = ::open(to.c_str(), flags, mode & kPermBits);
  if (out < 0 && errno == EACCES) {
    // A read-only file from an earlier copy of a read-only source: replace it, as its
    // directory allows, instead of failing every later run.
    if (::unlink(to.c_str()) == 0)
      out = ::open(to.c_str(), flags, mode & kPermBits);
    else
      errno = EACCES;
  }
  if (out < 0) {
    Error err = SysError("open", to, errno);
    ::close(in);
    return err;
  }
  Error err = CopyData(in, out, from, to);
  ::close(in);
  // Explicitly, so that neither the umask nor an existing file's mode decides.
  if (!err && ::fchmod(out, mode & kPermBits) != 0) err = SysError("chmod", to, errno);
  if (::close(out) != 0 && !err) err = SysError("close", to, errno);
  return err;
}

Error CopyLink(const std::string& from, const std::string& to) {
  std::string target(4096, '\0');
  ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
  if (n < 0) return SysError("readlink", from, errno);
  // readlink adds no terminator, so its count gives the text's length.
  target.resize(static_cast<size_t>(n));
  // symlink refuses an existing name, so the old entry is removed first. ENOENT is the first-copy
  // case.
  if (::unlink(to.c_str()) != 0 && errno != ENOENT) return SysError("remove", to, errno);
  if (::symlink(target.c_str(), to.c_str()) != 0) return SysError("symlink", to, errno);
  return std::nullopt;
}

Error CopyDir(const std::string& from, const std::string& to, mode_t mode) {
  struct stat existing;
  if (::stat(to.c_str(), &existing) == 0) {
    if (!S_ISDIR(existing.st_mode)) return SysError("mkdir", to, EEXIST);
    // A read-only directory from an earlier copy must take the new files; its final
    // mode is set below anyway.
    if ((existing.st_mode & 0700) != 0700 && ::chmod(to.c_str(), existing.st_mode | 0700) != 0) {
      return SysError("chmod", to, errno);
    }
  } else if (::mkdir(to.c_str(), 0755) != 0) {
    return SysError("mkdir", to, errno);
  }

  DIR* handle = ::opendir(from.c_str());
  if (handle == nullptr) return SysError("open", from, errno);
  std::vector<std::string> names;
  for (;;) {
    // readdir returns null both at the end and on an error, and only errno tells the two apart.
    errno = 0;
    const dirent* entry = ::readdir(handle);
    if (entry == nullptr) break;
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  int read_err = errno;
  ::closedir(handle);
  if (read_err != 0) return SysError("readdir", from, read_err);
  std::sort(names.begin(), names.end());  // a stable order: the first failure is the same each run

  for (const std::string& name : names) {
    const std::string child_from = from + "/" + name;
    struct stat st;
    if (::lstat(child_from.c_str(), &st) != 0) return SysError("lstat", child_from, errno);
    if (Error err = CopyEntry(child_from, to + "/" + name, st)) return err;
  }
  // Set after the children are copied, so that a read-only source directory does not block writing
  // its own content.
  if (::chmod(to.c_str(), mode & kPermBits) != 0) return SysError("chmod", to, errno);
  return std::nullopt;
}

Error CopyEntry(const std::string& from, const std::string& to, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return CopyDir(from, to, st.st_mode);
  if (S_ISLNK(st.st_mode)) return CopyLink(from, to);
  if (S_ISREG(st.st_mode)) return CopyFile(from, to, st.st_mode);
  // Reading a FIFO or a device would block or never end.
  return "copy " + from + ": not a regular file, directory or symbolic link";
}

}  // namespace

Error CopyTree(const std::string& from, const std::string& to) {
  struct stat st;
  if (::stat(from.c_str(), &st) != 0) return SysError("stat", from, errno);
  // Only the parent is created here. For "out/assets", MakeDirs("out") runs, and CopyDir or
  // CopyFile then makes "out/assets" itself. A `to` without "/" lands in the working directory.
  size_t slash = to.find_last_of('/');
  if (slash != std::string::npos) {
    if (Error err = MakeDirs(to.substr(0, slash))) return err;
  }
  return CopyEntry(from, to, st);
}

}  // namespace quorvel::output
