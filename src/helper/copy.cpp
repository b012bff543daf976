#include "helper/copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "helper/file_io.h"

namespace quorvel::helper {
namespace {

using Error = std::optional<std::string>;

constexpr mode_t kPermBits = 0777;

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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

Error CopyLink(const std::string& from, const std::string& to, bool replace) {
  std::string target(4096, '\0');
  ssize_t n = ::readlink(from.c_str(), target.data(), target.size());
  if (n < 0) return SysError("readlink", from, errno);
  target.resize(static_cast<size_t>(n));
  if (replace && ::unlink(to.c_str()) != 0 && errno != ENOENT) return SysError("remove", to, errno);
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
  if (::chmod(to.c_str(), mode & kPermBits) != 0) return SysError("chmod", to, errno);
  return std::nullopt;
}

Error CopyEntry(const std::string& from, const std::string& to, const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return CopyDir(from, to, st.st_mode);
  if (S_ISLNK(st.st_mode)) return CopyLink(from, to, true);
  if (S_ISREG(st.st_mode)) return CopyFile(from, to, st.st_mode);
  // Reading a FIFO or a device would block or never end.
  return "copy " + from + ": not a regular file, directory or symbolic link";
}

}  // namespace

std::optional<std::string> MakeDirs(const std::string& path, mode_t mode) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return SysError("mkdir", path, ENOTDIR);
  }
  // Parent first: drop trailing slashes, then the last element.
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end > 1) {
    if (auto error = MakeDirs(path.substr(0, end - 1), mode)) return error;
  }
  if (::mkdir(path.c_str(), mode) != 0) {
    int error = errno;
    // Someone else may have made it meanwhile, or "path/" named an existing directory.
    if (::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    return SysError("mkdir", path, error);
  }
  return std::nullopt;
}

std::optional<std::string> CopyEntry(const std::string& src, const std::string& dst) {
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return SysError("lstat", src, errno);
  if (auto err = MakeDirs(Parent(dst), 0777)) return err;
  if (S_ISLNK(st.st_mode)) return CopyLink(src, dst, false);
  if (S_ISREG(st.st_mode)) return CopyFile(src, dst, st.st_mode);
  return "copy " + src + ": not a regular file or symbolic link";
}

std::optional<std::string> CopyTree(const std::string& src, const std::string& dst) {
  struct stat st;
  if (::stat(src.c_str(), &st) != 0) return SysError("stat", src, errno);
  if (auto err = MakeDirs(Parent(dst), 0755)) return err;
  return CopyEntry(src, dst, st);
}

}  // namespace quorvel::helper
