// Rebuilds the site when asked, one build at a time, each in a process of its own (this
// program again, without -serve), so that a failing build ends only that process: the
// server keeps the last good site and tells the open pages what failed. A request that
// comes during a build causes one more build after it, however many come.
//
// The process of a good build stays, holding the site it built, and gets the changed paths
// of the next request: it renders the pages they touch again alone, or answers that they
// need a full build, which a new process then does. A failure ends it; the next change
// starts a new one.
//
// The rebuild thread is the only one that writes the output or the staging directory. The
// staging directory stays beside the output while the server runs, ready for the next
// build, and is removed by Stop. What each good build produced is kept, so that the files
// an earlier build produced and the latest one no longer does are removed; files that no
// build of this server produced are left alone.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "helper/result.h"
#include "serve/build_process.h"
#include "serve/live_reload.h"
#include "serve/report_reader.h"
#include "serve/watch_rules.h"

namespace quorvel::serve {

struct RebuildOptions {
  std::string program;                  // the program to run for a build
  std::vector<std::string> first_args;  // its arguments for the first build, but the output
  std::vector<std::string> args;        // its arguments for a rebuild, but the output
  std::string out_dir;                  // real path
  std::string shown_out_dir;            // as the user gave it: builds' texts name it
  std::string staging_dir;              // beside it, on the same file system
  std::string log_level = "warning";    // of a rebuild by the process that stays
};

class Rebuilder {
 public:
  Rebuilder(RebuildOptions options, EventHub& hub) : options_(std::move(options)), hub_(hub) {}
  ~Rebuilder() { Stop(); }

  // Starts the rebuild thread: it runs the first build, calls `built` with whether it
  // succeeded (a failure is reported like a rebuild's, and the pages show it), then
  // rebuilds when asked. `built` is not called when Stop comes first.
  void Start(std::function<void(bool)> built);
  // Asks for a rebuild after `changes`; any thread.
  void Request(const Changes& changes = Changes::Everything());
  // Ends a build under way (its process is terminated and its staging removed), the
  // process that stays, and the thread.
  void Stop();

 private:
  void Loop(const std::function<void(bool)>& built);
  // One build after `changes` and its report; answers whether it succeeded.
  bool BuildOnce(const Changes& changes, bool first);
  // Builds into the staging directory (in the process that stays, when it can) and swaps
  // it with the output.
  BuildOutcome BuildAndSwap(const Changes& changes, bool first);
  // A build of the whole site in a new process.
  BuildOutcome BuildInNewProcess(const std::vector<std::string>& args);
  // Removes what the last good build produced and `outcome`'s no longer does, swaps the
  // staging directory in and keeps what it produced.
  helper::Status SwapIn(const BuildOutcome& outcome, bool kept);
  // Ends the build process, unless it has ended.
  void DropProcess();
  // Makes the staging directory a fresh copy of the output, ahead of the next build so that
  // the copy does not delay it.
  helper::Status Prepare();
  // Makes the output directory again when someone removed it while the server ran;
  // answers whether it had to.
  helper::Result<bool> RemakeOutput();
  bool Stopping();

  RebuildOptions options_;
  EventHub& hub_;
  std::mutex mutex_;
  std::condition_variable wake_;
  // Rebuild thread only:
  bool prepared_ = false;                  // the staging directory is a copy of the output
  std::unique_ptr<BuildProcess> process_;  // of the last good build, waiting for changes
  std::set<std::string> produced_;         // by the last good build, below the output
  // Under mutex_:
  bool requested_ = false;
  Changes pending_;
  bool stopping_ = false;
  pid_t child_ = -1;  // the build process
  std::thread thread_;
};

}  // namespace quorvel::serve
