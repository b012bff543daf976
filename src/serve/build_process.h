// One build process of the server: this program run without -serve into the staging
// directory, its report (build_report.h) read while it builds. After a good build it stays
// and waits for changes, holding the site it built, until the server sends it changes,
// ends it, or it answers that a change needs a build in a new process.
//
// Used by the rebuild thread alone; failures are answered as values.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "helper/result.h"
#include "serve/report_reader.h"

namespace quorvel::serve {

class BuildProcess {
 public:
  // Runs `program` with `args`, in a process group of its own, with the report and command
  // descriptors named in its environment. `started` is called with its process id before
  // anything is read (so that a stop can end it), or refuses the start by answering false.
  static helper::Result<std::unique_ptr<BuildProcess>> Start(
      const std::string& program, const std::vector<std::string>& args,
      const std::function<bool(pid_t)>& started);
  // Ends the process if it still runs, and waits for it.
  ~BuildProcess();
  BuildProcess(const BuildProcess&) = delete;
  BuildProcess& operator=(const BuildProcess&) = delete;

  // Reads the report of the build under way until it ends: its log goes to the log as it
  // comes. Whether the process stays is `waiting()` afterwards.
  BuildOutcome Read(ReportReader& reader);

  // Sends the changed `paths` and asks for a build whose log shows `log_level`.
  helper::Status Send(const std::set<std::string>& paths, const std::string& log_level);

  // The build ended well and the process waits for changes.
  bool waiting() const { return waiting_; }

 private:
  BuildProcess() = default;
  void Close(int& fd);
  // Hands what the process writes to `reader`, until the build's end record when
  // `until_end`, else until the process closed both pipes.
  void Pump(ReportReader& reader, bool until_end);

  pid_t pid_ = -1;
  int report_fd_ = -1;
  int stderr_fd_ = -1;
  int command_fd_ = -1;
  bool waiting_ = false;
  bool reaped_ = false;
  std::string pending_[2];  // what was read past the last whole line: report, stderr
};

}  // namespace quorvel::serve
