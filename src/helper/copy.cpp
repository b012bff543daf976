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

std::string Parent(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::optional<std::string> CopyLink(const std::string& src, const std::string& dst) {
  std::string target(4096, '\0');
  for (;;) {
    ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
    if (n < 0) return SysError("readlink", src, errno);
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      break;
    }
    target.resize(target.size() * 2);
  }
  if (::symlink(target.c_str(), dst.c_str()) != 0) return SysError("symlink", dst, errno);
  return std::nullopt;
}

std::optional<std::string> CopyRegular(const std::string& src, const std::string& dst, mode_t mode) {
  int in = ::open(src.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return SysError("open", src, errno);
  int out = ::open(dst.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) {
    int err = errno;
    ::close(in);
    return SysError("open", dst, err);
  }
  std::optional<std::string> error;
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(in, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = SysError("read", src, errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = ::write(out, buf + done, static_cast<size_t>(n - done));
      if (w < 0) {
        if (errno == EINTR) continue;
        error = SysError("write", dst, errno);
        break;
      }
      done += w;
    }
    if (error) break;
  }
  ::close(in);
  if (!error && ::fchmod(out, mode & 07777) != 0) error = SysError("chmod", dst, errno);
  if (::close(out) != 0 && !error) error = SysError("close", dst, errno);
  return error;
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
  if (S_ISLNK(st.st_mode)) return CopyLink(src, dst);
  return CopyRegular(src, dst, st.st_mode);
}

std::optional<std::string> CopyTree(const std::string& src, const std::string& dst) {
  struct stat st;
  if (::lstat(src.c_str(), &st) != 0) return SysError("lstat", src, errno);
  if (!S_ISDIR(st.st_mode)) return CopyEntry(src, dst);
  if (auto err = MakeDirs(dst, 0777)) return err;
  DIR* dir = ::opendir(src.c_str());
  if (!dir) return SysError("open", src, errno);
  std::vector<std::string> names;
  while (dirent* e = ::readdir(dir)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
  }
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const auto& name : names) {
    if (auto err = CopyTree(src + "/" + name, dst + "/" + name)) return err;
  }
  if (::chmod(dst.c_str(), st.st_mode & 07777) != 0) return SysError("chmod", dst, errno);
  return std::nullopt;
}

}  // namespace quorvel::helper
