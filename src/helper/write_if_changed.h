// Output files written only when their bytes change: a file that already holds the new bytes
// is left alone and keeps its modification time, so that deploy tools see no change and the
// compressed companions made from it stay valid. Any thread may call them; errors are
// returned as values.
//
// Only a regular file at the path itself counts as holding the bytes: a symbolic link, a FIFO
// or a device there is never read, and WriteFile replaces it as usual.
#pragma once

#include <string>
#include <string_view>

#include <sys/types.h>

#include "helper/result.h"

namespace quorvel::helper {

// Whether the regular file at `path` holds exactly `data`. The sizes are compared first, so a
// changed length costs no read.
bool FileHolds(const std::string& path, std::string_view data);

// Whether the regular file at `path` holds exactly what the regular file open as `source`
// holds (read from its start; its position is not moved).
bool FileHoldsSameAs(const std::string& path, int source);

// WriteFile unless the file already holds `data`.
Status WriteFileIfChanged(const std::string& path, std::string_view data, mode_t mode);

}  // namespace quorvel::helper
