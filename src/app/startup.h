// The entry point of the program: the start-up sequence before a run.
//
// Main thread only. Every failure ends the process through the logger: status 1 for
// errors, 2 for command-line errors and aborts.
#pragma once

#include <string>

#include "config/global_config.h"

namespace quorvel::app {

// Reads the site-wide configuration `in_dir`/config.yml (warning about keys that differ from
// known ones only in case) and checks it; its directories are the command line's. Failures
// end the process.
config::GlobalConfig ReadSiteConfig(const std::string& in_dir, const std::string& out_dir);

// Parses the command line, sets the log level, checks the input and output directories
// (creating the output with -create), reads config.yml and runs one build (Run). Returns
// the exit status when the process should end normally: after "done", -version or -help.
int Main(int argc, char** argv);

}  // namespace quorvel::app
