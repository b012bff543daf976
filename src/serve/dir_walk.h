// Walks the directories of a tree as a build reads them: links to directories are followed,
// and each directory is visited once, so that link loops end.
//
// Any thread; it only reads the file system. Directories that cannot be read are skipped.
#pragma once

#include <sys/types.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

namespace quorvel::serve {

// The (device, inode) of the directories already visited.
using SeenDirs = std::set<std::pair<dev_t, ino_t>>;

// Calls `visit` with `dir` and then every directory below it, depth first, paths joined
// below `dir`; stops when `visit` answers false, and then answers false too.
bool WalkDirs(const std::string& dir, const std::function<bool(const std::string&)>& visit,
              SeenDirs& seen);

}  // namespace quorvel::serve
