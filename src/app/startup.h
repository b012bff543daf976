// The entry point of the program: the start-up sequence before a run.
//
// Main thread only. Every failure ends the process through the logger: status 1 for
// errors, 2 for command-line errors and aborts.
#pragma once

namespace quorvel::app {

// Parses the command line, sets the log level, checks the input and output directories
// (creating the output with -create), reads config.yml into the global Config, builds the
// default directory configuration, registers script filters and runs. Returns the exit
// status when the process should end normally: after "done", -version or -help.
int Main(int argc, char** argv);

}  // namespace quorvel::app
