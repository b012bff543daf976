// Copies of files, symbolic links and directory trees. Contents and permission bits are
// carried over; times and owners are not. Every function returns the error text on failure.
#pragma once

#include <optional>
#include <string>

#include <sys/types.h>

namespace quorvel::helper {

// Creates `path` and its missing parents with `mode` (before the file creation mask).
// Succeeds when it already is a directory.
std::optional<std::string> MakeDirs(const std::string& path, mode_t mode);

// A regular file is copied byte for byte into a created or truncated target that then gets
// the source's permission bits; missing parents are made (0777 before the mask). A symbolic
// link is recreated with the same target text, which fails when the target path exists.
std::optional<std::string> CopyEntry(const std::string& src, const std::string& dst);

// Copies `src` to `dst`: a file to that path, a directory with everything below it. Missing
// directories on the way are created (0755 before the mask); an existing target directory
// is merged into and existing files and links are replaced (also read-only ones from an
// earlier copy). Files and directories get the permission bits of their source (a
// directory after its content); symbolic links below `src` are recreated with the same
// target text, while `src` itself is followed, since it names what is to be copied. Stops at
// the first failure.
std::optional<std::string> CopyTree(const std::string& src, const std::string& dst);

}  // namespace quorvel::helper
