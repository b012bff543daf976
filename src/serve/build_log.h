// Reads the log of a rebuild, which runs as a process of its own, line by line: keeps the
// error that ended it and tells the lines to show from the ones the error replaces.
#pragma once

#include <string>
#include <string_view>

#include "serve/live_reload.h"

namespace quorvel::serve {

class BuildLog {
 public:
  // Takes one line (without its line break); answers whether it is to be shown as it is.
  // Error lines are not: the rebuild's own log line carries their message.
  bool Add(std::string_view line);

  // The error of a build that ended with `wait_status` (as waitpid gives it): the last
  // error line's message, with the file and line it names, else the last line, else the
  // way the process ended.
  BuildError Error(int wait_status) const;

 private:
  std::string error_;      // the message of the last ERROR or CRITICAL line
  std::string last_line_;  // the last line that was not empty
  bool in_error_ = false;  // the last line with a header was an error line
};

// The file and line that an error message names: the template engine's "in FILE | Line N",
// else the first quoted path and a "line N" anywhere.
void FindErrorPlace(BuildError& error);

}  // namespace quorvel::serve
