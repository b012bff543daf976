#include "serve/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "helper/file_io.h"
#include "helper/list_dir.h"

namespace quorvel::serve {

std::string StagingDirFor(const std::string& out_dir) {
  size_t slash = out_dir.rfind('/');
  std::string parent = slash == std::string::npos ? "." : out_dir.substr(0, slash);
  std::string name = slash == std::string::npos ? out_dir : out_dir.substr(slash + 1);
  return parent + "/." + name + ".quorvel-staging";
}

helper::Status LinkTree(const std::string& from, const std::string& to) {
  struct stat info {};
  if (stat(from.c_str(), &info) != 0) return helper::Fail(helper::SysError("stat", from, errno));
  if (mkdir(to.c_str(), info.st_mode & 07777) != 0) {
    return helper::Fail(helper::SysError("mkdir", to, errno));
  }
  std::vector<helper::DirEntry> entries;
  if (auto listed = helper::ListDir(from, entries); !listed) return listed;
  for (const auto& entry : entries) {
    std::string src = from + "/" + entry.name;
    std::string dst = to + "/" + entry.name;
    switch (entry.kind) {
      case helper::EntryKind::kDirectory:
        if (auto linked = LinkTree(src, dst); !linked) return linked;
        break;
      case helper::EntryKind::kRegular:
        if (link(src.c_str(), dst.c_str()) != 0) {
          return helper::Fail(helper::SysError("link", dst, errno));
        }
        break;
      case helper::EntryKind::kSymlink: {
        std::vector<char> target(PATH_MAX + 1);
        ssize_t n = readlink(src.c_str(), target.data(), target.size() - 1);
        if (n < 0) return helper::Fail(helper::SysError("readlink", src, errno));
        target[static_cast<size_t>(n)] = '\0';
        if (symlink(target.data(), dst.c_str()) != 0) {
          return helper::Fail(helper::SysError("symlink", dst, errno));
        }
        break;
      }
      case helper::EntryKind::kOther:
        break;  // a FIFO or device is nothing a build makes or a server sends
    }
  }
  return {};
}

helper::Status RemoveTree(const std::string& path) {
  std::error_code error;
  std::filesystem::remove_all(path, error);
  if (error) return helper::Fail("remove " + path + ": " + error.message());
  return {};
}

helper::Status ExchangeDirs(const std::string& a, const std::string& b) {
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
    return helper::Fail(helper::SysError("exchange " + a + " with", b, errno));
  }
  return {};
}

}  // namespace quorvel::serve
