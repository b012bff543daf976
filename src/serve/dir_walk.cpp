/*
 * Walks a tree depth first, following symbolic links, with the caller's set of (device, inode)
 * pairs shared across the whole recursion.
 */
#include "serve/dir_walk.h"

#include <sys/stat.h>

#include <vector>

#include "helper/list_dir.h"

namespace quorvel::serve {

bool WalkDirs(const std::string& dir, const std::function<bool(const std::string&)>& visit,
              SeenDirs& seen) {
  struct stat info {};
  if (stat(dir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return true;
  // A directory reached again, for example through a link loop, is skipped, but the walk goes on.
  if (!seen.insert({info.st_dev, info.st_ino}).second) return true;
  if (!visit(dir)) return false;
  std::vector<helper::DirEntry> entries;
  if (!helper::ListDir(dir, entries)) return true;
  for (const auto& entry : entries) {
    // Symlinks are recursed into as well; the stat at the top drops those that do not lead to a
    // directory.
    if (entry.kind == helper::EntryKind::kDirectory || entry.kind == helper::EntryKind::kSymlink) {
      if (!WalkDirs(dir + "/" + entry.name, visit, seen)) return false;
    }
  }
  return true;
}

}  // namespace quorvel::serve
