// -init: writes the starter site (the files below starter/ in the source tree, compiled into
// the program) into a new or empty directory. Main thread only; a failure ends the process
// with status 1.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quorvel::app {

struct StarterFile {
  std::string_view path;  // relative to the project directory, "/"-separated
  std::string_view content;
};

// Every file of the starter site, sorted by path.
extern const std::span<const StarterFile> kStarterFiles;

// Creates `dir` with its missing parents unless it exists, refuses a directory that holds
// anything, and writes every starter file into it.
void InitSite(const std::string& dir);

}  // namespace quorvel::app
