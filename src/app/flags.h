// The command line: flag definitions, parsing and the usage text.
//
// Flags are "-name value", "-name=value" or the same with "--"; booleans are given bare or
// as "-name=true|false". Parsing stops at the first argument that is not a flag or after
// "--"; the rest is ignored.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::app {

struct Flags {
  std::string in = "./";
  std::string out = "html";
  bool create = false;
  std::string log_level;
  bool progress = false;
  bool version = false;
  std::string init;  // write a starter site there instead of a run
  // The development server: after the build, serve the output and rebuild on change.
  bool serve = false;
  int port = 8080;
  std::string bind = "127.0.0.1";
  bool check = false;  // after the build, check the internal links of the written pages
};

struct ParseResult {
  Flags flags;
  // Set when the process must end right away: 0 after -h/-help, 2 after an error.
  std::optional<int> exit_status;
  // What goes to standard error in that case (the error message and/or the usage text).
  std::string message;
};

// `program` is the program path as invoked (for the usage text); `args` follow it.
ParseResult ParseFlags(std::string_view program, std::span<const std::string_view> args);

std::string UsageText(std::string_view program);

}  // namespace quorvel::app
