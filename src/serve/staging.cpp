/*
 * Keeps a staging tree beside the output directory in step with it without copying file data:
 * LinkTree builds it from hard links, a rebuild writes into it, ExchangeDirs swaps the two in one
 * rename, and Relink points the written paths back at the files of the other tree. Hard links and
 * RENAME_EXCHANGE both work only within one file system.
 */
#include "serve/staging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "helper/copy.h"
#include "helper/file_io.h"
#include "helper/list_dir.h"
#include "helper/path_clean.h"

namespace quorvel::serve {

namespace {

// ".NAME.quorvel-<kind>" beside `out_dir`, where nothing of the site is.
std::string BesideOutput(const std::string& out_dir, std::string_view kind) {
  // For "/srv/site" this gives "/srv/.site.quorvel-staging"; a parent of "/" becomes empty, so
  // "/site" gives "/.site.quorvel-staging" without a doubled slash.
  const std::string parent = helper::ParentDir(out_dir);
  const std::string name = out_dir.substr(out_dir.rfind('/') + 1);  // npos + 1 is 0
  return (parent == "/" ? "" : parent) + "/." + name + ".quorvel-" + std::string(kind);
}

}  // namespace

std::string StagingDirFor(const std::string& out_dir) {
  return BesideOutput(out_dir, "staging");
}

std::string LockFileFor(const std::string& out_dir) {
  return BesideOutput(out_dir, "lock");
}

helper::Result<bool> RemakeIfMissing(const std::string& dir) {
  struct stat info {};
  // Any existing entry counts, even one that is not a directory; only ENOENT leads to making it.
  if (stat(dir.c_str(), &info) == 0) return false;
  if (errno != ENOENT) return helper::Fail(helper::SysError("stat", dir, errno));
  if (auto made = helper::MakeDirs(dir, 0755); !made) return made.error();
  return true;
}

helper::Status LinkTree(const std::string& from, const std::string& to) {
  struct stat info {};
  if (stat(from.c_str(), &info) != 0) return helper::Fail(helper::SysError("stat", from, errno));
  // mkdir fails when `to` exists, so a leftover tree must be removed first.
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
        // The file is shared with the source tree, so a build must replace files rather than write
        // into them; link fails across file systems.
        if (link(src.c_str(), dst.c_str()) != 0) {
          return helper::Fail(helper::SysError("link", dst, errno));
        }
        break;
      case helper::EntryKind::kSymlink:
        if (auto copied = helper::CopyEntry(src, dst); !copied) return copied;
        break;
      case helper::EntryKind::kOther:
        break;  // a FIFO or device is nothing a build makes or a server sends
    }
  }
  return {};
}

helper::Status Relink(const std::string& from, const std::string& to,
                      const std::vector<std::string>& paths) {
  for (const auto& path : paths) {
    const std::string src = from + "/" + path;
    const std::string dst = to + "/" + path;
    struct stat source {};
    struct stat target {};
    const bool there = lstat(dst.c_str(), &target) == 0;
    if (lstat(src.c_str(), &source) != 0) {
      if (errno != ENOENT) return helper::Fail(helper::SysError("lstat", src, errno));
      if (there) {
        if (auto removed = RemoveTree(dst); !removed) return removed;
      }
      continue;
    }
    if (S_ISDIR(source.st_mode)) {
      // A directory already in place keeps its contents; a file or link there is unlinked to make
      // room.
      if (there && S_ISDIR(target.st_mode)) continue;
      if (there) unlink(dst.c_str());
      if (auto made = helper::MakeDirs(dst, source.st_mode & 07777); !made) return made;
      continue;
    }
    // Same inode and device: `dst` is already a hard link to `src`.
    if (there && source.st_ino == target.st_ino && source.st_dev == target.st_dev) continue;
    if (auto made = helper::MakeDirs(helper::ParentDir(dst), 0755); !made) return made;
    // link refuses an existing target, so the old entry goes first.
    if (there) {
      if (auto removed = RemoveTree(dst); !removed) return removed;
    }
    // Anything neither regular nor a link, such as a FIFO, is left absent, as in LinkTree.
    if (S_ISREG(source.st_mode)) {
      if (link(src.c_str(), dst.c_str()) != 0) {
        return helper::Fail(helper::SysError("link", dst, errno));
      }
    } else if (S_ISLNK(source.st_mode)) {
      if (auto copied = helper::CopyEntry(src, dst); !copied) return copied;
    }
  }
  return {};
}

helper::Status RemoveStale(const std::string& dir, const std::set<std::string>& stale,
                           const std::set<std::string>& kept) {
  std::set<std::string> parents;
  // Deepest first: a path sorts after the directories it lies in.
  for (auto it = stale.rbegin(); it != stale.rend(); ++it) {
    const std::string path = dir + "/" + *it;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) continue;
    // Directories are only collected here, to be tried after the files in them are gone.
    if (S_ISDIR(info.st_mode)) {
      parents.insert(*it);
      continue;
    }
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
      return helper::Fail(helper::SysError("remove", path, errno));
    }
    // For "a/b/c.html" the candidates are "a/b" and "a", and the reverse order below tries "a/b"
    // first.
    for (std::string parent = helper::ParentDir(*it); parent != "." && !parent.empty();
         parent = helper::ParentDir(parent)) {
      parents.insert(parent);
    }
  }
  for (auto it = parents.rbegin(); it != parents.rend(); ++it) {
    // Something of the site's or someone else's still in it: rmdir refuses, and it stays.
    if (!kept.contains(*it)) rmdir((dir + "/" + *it).c_str());
  }
  return {};
}

helper::Status RemoveTree(const std::string& path) {
  std::error_code error;
  // remove_all removes links themselves, never their targets, and a missing path is no error.
  std::filesystem::remove_all(path, error);
  if (error) return helper::Fail("remove " + path + ": " + error.message());
  return {};
}

helper::Status ExchangeDirs(const std::string& a, const std::string& b) {
  // Both paths must exist; a reader of either sees one whole tree or the other, never a mix.
  if (renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
    return helper::Fail(helper::SysError("exchange " + a + " with", b, errno));
  }
  return {};
}

}  // namespace quorvel::serve
