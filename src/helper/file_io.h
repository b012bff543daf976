// Whole-file reads and writes with the system's error text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace quorvel::helper {

// "open site/config.yml: no such file or directory": the operation, the path and the
// system's text for `errnum` with its first letter in lower case.
std::string SysError(std::string_view op, std::string_view path, int errnum);

// Reads the whole file into `out`; returns the error text on failure (also for a directory).
std::optional<std::string> ReadFile(const std::string& path, std::string& out);

// Creates or truncates `path` with `mode` (before the file creation mask) and writes `data`
// whole; returns the error text on failure.
std::optional<std::string> WriteFile(const std::string& path, std::string_view data, mode_t mode);

}  // namespace quorvel::helper
