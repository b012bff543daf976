// Copies of files, symbolic links and directory trees. Contents and permission bits are
// carried over; times and owners are not. Any thread may call them; errors are returned as
// values.
//
// A copy never writes into its own source: a target that is the source itself (the same
// device and inode, for example through "..") is left as it is, and a target directory
// inside the source tree is not copied into itself. Links at a target are replaced, never
// written through.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <sys/types.h>

#include "helper/result.h"

namespace quorvel::helper {

// Creates `path` and its missing parents with `mode` (before the file creation mask).
// Succeeds when it already is a directory.
Status MakeDirs(const std::string& path, mode_t mode);

// Makes what is written below `root` stay below it: every element of `path` below `root`
// (up to `path` itself) that is a symbolic link is replaced by an empty directory (0755
// before the mask). `root` itself and elements outside it are followed as they are; the walk
// stops at the first element that does not exist, since whatever is made there is new.
// Succeeds, doing nothing, when `path` is not below `root` (compared lexically).
Status ReplaceLinksBelow(const std::string& root, const std::string& path);

// A regular file is copied byte for byte into a created or truncated target that then gets
// the source's permission bits; missing parents are made (0777 before the mask). A symbolic
// link is recreated with the same target text, replacing a file or link at the target, so a
// copy made by an earlier run is renewed.
Status CopyEntry(const std::string& src, const std::string& dst);

// Copies `src` to `dst`: a file to that path, a directory with everything below it. Missing
// directories on the way are created (0755 before the mask); an existing target directory
// is merged into and existing files and links are replaced (also read-only ones from an
// earlier copy). Files and directories get the permission bits of their source (a
// directory after its content); symbolic links below `src` are recreated with the same
// target text, while `src` and `dst` themselves are followed, since they name what is to be
// copied and where. Stops at the first failure. With `keep`, only the entries below `src`
// for whose path relative to `src` ("a/b.css") it answers true are copied.
using CopyFilter = std::function<bool(std::string_view rel)>;
Status CopyTree(const std::string& src, const std::string& dst, const CopyFilter& keep = {});

}  // namespace quorvel::helper
