/*
 * Checks whether the output directory and what -serve watches overlap in either direction,
 * comparing real paths. The listed files are checked first, then the directories of each tree in
 * turn. The first overlap found is returned as its message.
 */
#include "serve/overlap.h"

#include <fmt/format.h>

#include "helper/path_clean.h"
#include "serve/dir_walk.h"
#include "serve/file_server.h"

namespace quorvel::serve {
namespace {

// The message when `path` (real path `real`) and `out_dir` overlap, else nothing.
std::optional<std::string> Overlap(const std::string& out_dir, const std::string& path,
                                   const std::string& real) {
  // An empty real path means the path could not be resolved, and it counts as apart.
  if (real.empty()) return std::nullopt;
  if (helper::IsWithin(out_dir, real)) {
    return fmt::format(
        "'{}', which -serve watches for changes, lies inside the output "
        "directory '{}'",
        path, out_dir);
  }
  // The reverse case: with `real` "/site" and `out_dir` "/site/public", the output lies inside a
  // watched directory.
  if (helper::IsWithin(real, out_dir)) {
    return fmt::format("output directory '{}' lies inside '{}', which -serve watches for changes",
                       out_dir, path);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindOverlap(const std::string& out_dir,
                                       const std::vector<std::string>& trees,
                                       const std::vector<std::string>& files) {
  std::optional<std::string> found;
  for (const auto& file : files) {
    if ((found = Overlap(out_dir, file, RealPath(file)))) return found;
  }
  SeenDirs seen;
  for (const auto& tree : trees) {
    WalkDirs(
        tree,
        [&](const std::string& dir) {
          found = Overlap(out_dir, dir, RealPath(dir));
          // The callback's answer is true until an overlap is found and kept in `found`.
          return !found;
        },
        seen);
    if (found) return found;
  }
  return std::nullopt;
}

}  // namespace quorvel::serve
