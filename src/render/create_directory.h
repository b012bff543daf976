// Output directories.
#pragma once

#include <string>

namespace quorvel::render {

// Makes `path` with its missing parents (0755 before the mask) unless it is a directory;
// any failure ends the run.
void CreateDirectory(const std::string& path);

}  // namespace quorvel::render
