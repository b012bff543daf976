// The staging directory of rebuilds: a sibling of the output directory that starts as a
// copy of it made of hard links, receives the rebuild, and is swapped with the output
// directory in one step when the rebuild succeeds. The output directory thus always holds
// a whole site, the last good one, and after a swap exactly what a run into it would have
// left (files of earlier runs included), since writes replace files instead of writing
// through their links.
//
// Called by the rebuild thread; errors are returned as values.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "helper/result.h"

namespace quorvel::serve {

// The staging directory of `out_dir` (a real path): ".NAME.quorvel-staging" beside it.
std::string StagingDirFor(const std::string& out_dir);

// The lock file of a server of `out_dir` (a real path): ".NAME.quorvel-lock" beside it.
std::string LockFileFor(const std::string& out_dir);

// Makes `dir` again, with its missing parents, when it has been removed; answers whether
// it had to.
helper::Result<bool> RemakeIfMissing(const std::string& dir);

// Makes `to` (which must not exist) a copy of the tree `from`: directories made anew with
// their permission bits, regular files as hard links, symbolic links with their target text.
helper::Status LinkTree(const std::string& from, const std::string& to);

// Makes the entries `paths` (relative) of `to` what they are in `from` again: hard links to
// its files, its directories and links; removed where `from` has none. After a build that
// wrote these paths into the staging directory and was swapped in, the staging directory
// is a copy of the output again.
helper::Status Relink(const std::string& from, const std::string& to,
                      const std::vector<std::string>& paths);

// Removes the entries `stale` (relative) of `dir`: files and links, then the directories
// that are left empty on their way up, unless `kept` names them. A directory that still
// holds something stays.
helper::Status RemoveStale(const std::string& dir, const std::set<std::string>& stale,
                           const std::set<std::string>& kept);

// Removes `path` with everything below it, never following links; a missing path is fine.
helper::Status RemoveTree(const std::string& path);

// Swaps two directories of one file system atomically.
helper::Status ExchangeDirs(const std::string& a, const std::string& b);

}  // namespace quorvel::serve
