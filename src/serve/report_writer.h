// The build's side of the report to the server (see build_report.h): when the environment
// names a report descriptor, the log goes there as records instead of to standard error,
// and so do the error that ends the build, the broken links of its link check and its end.
//
// app/ calls ReportToServer once at start-up on the main thread; the records are then
// written from whichever thread logs, one whole record per write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "serve/build_report.h"

namespace quorvel::serve {

// When this run is a build of the server (the environment names a usable report
// descriptor), installs the log's record sink and end hook and the observer of the files
// it produces.
void ReportToServer();
// Whether ReportToServer found this run to be a build of the server.
bool ReportingToServer();
// Whether the server keeps this process after a good build to send it changes (the
// environment names a usable command descriptor too).
bool KeptByServer();

// The changes the server sends between builds.
struct ChangeBatch {
  std::vector<std::string> paths;
  std::string log_level;  // of the build they ask for
};
// Waits for the next changes; nothing when the server closed the pipe (it stops).
std::optional<ChangeBatch> NextChanges();
// A build of this process ended well; the process waits for changes.
void ReportBuildEnd();
// The changes need a build in a new process; this one ends next.
void ReportNeedsFullBuild();

// Sends the broken links the link check found; only after ReportToServer answered true.
void ReportBrokenLinks(const std::vector<LinkWarning>& links);

}  // namespace quorvel::serve
