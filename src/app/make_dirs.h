// Creating a directory together with its missing parents.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace quorvel::app {

// Creates `path` and every missing parent with `mode` (before the file creation mask).
// Succeeds when `path` already is a directory; returns the system error text otherwise,
// such as "mkdir out: not a directory".
std::optional<std::string> MakeDirs(const std::string& path, mode_t mode);

}  // namespace quorvel::app
