#include "app/make_dirs.h"

#include <sys/stat.h>

#include <cerrno>

#include "logger/logger.h"

namespace quorvel::app {

std::optional<std::string> MakeDirs(const std::string& path, mode_t mode) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) return std::nullopt;
    return logger::SysError("mkdir", path, ENOTDIR);
  }

  // Parent first: drop trailing slashes, then the last element.
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end > 1) {
    if (auto error = MakeDirs(path.substr(0, end - 1), mode)) return error;
  }

  if (mkdir(path.c_str(), mode) != 0) {
    int error = errno;
    // Someone else may have made it meanwhile, or "path/" named an existing directory.
    if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return std::nullopt;
    return logger::SysError("mkdir", path, error);
  }
  return std::nullopt;
}

}  // namespace quorvel::app
