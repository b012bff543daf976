// The one directory lister: the entries of one directory, sorted by name, classified without
// following symbolic links. Any thread may call it; errors are returned as values.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "helper/result.h"

namespace quorvel::helper {

enum class EntryKind : unsigned char { kDirectory, kSymlink, kRegular, kOther };

struct DirEntry {
  std::string name;
  EntryKind kind;
  ino_t inode;  // as the directory lists it (for a mount point, the inode below it)
};

// Appends the entries of `path` to `entries`, without "." and "..", sorted by name in byte
// order. Reads with getdents64 into a buffer of its own: opendir would query the directory
// and allocate a buffer each time, a tenth of the content tree walk's time. The buffer is
// not on the stack, which recursive walks of deep trees need.
Status ListDir(const std::string& path, std::vector<DirEntry>& entries);

}  // namespace quorvel::helper
