// Rebuilds the site when asked, one build at a time, each in a process of its own (this
// program again, without -serve), so that a failing build ends only that process: the
// server keeps the last good site and tells the open pages what failed. A request that
// comes during a build causes one more build after it, however many come.
//
// The rebuild thread is the only one that writes the output or the staging directory. The
// staging directory stays beside the output while the server runs, ready for the next
// build, and is removed by Stop.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "helper/result.h"
#include "serve/live_reload.h"
#include "serve/report_reader.h"

namespace quorvel::serve {

struct RebuildOptions {
  std::string program;                  // the program to run for a build
  std::vector<std::string> first_args;  // its arguments for the first build, but the output
  std::vector<std::string> args;        // its arguments for a rebuild, but the output
  std::string out_dir;                  // real path
  std::string shown_out_dir;            // as the user gave it: builds' texts name it
  std::string staging_dir;              // beside it, on the same file system
};

class Rebuilder {
 public:
  Rebuilder(RebuildOptions options, EventHub& hub) : options_(std::move(options)), hub_(hub) {}
  ~Rebuilder() { Stop(); }

  // Starts the rebuild thread: it runs the first build, calls `built` with whether it
  // succeeded (a failure is reported like a rebuild's, and the pages show it), then
  // rebuilds when asked. `built` is not called when Stop comes first.
  void Start(std::function<void(bool)> built);
  // Asks for a rebuild; any thread.
  void Request();
  // Ends a build under way (its process is terminated and its staging removed) and the
  // thread.
  void Stop();

 private:
  void Loop(const std::function<void(bool)>& built);
  // One build with `args` and its report; answers whether it succeeded.
  bool BuildOnce(const std::vector<std::string>& args, bool first);
  // Builds into the staging directory and swaps it with the output.
  BuildOutcome BuildAndSwap(const std::vector<std::string>& args);
  // Makes the staging directory a fresh copy of the output, ahead of the next build so that
  // the copy does not delay it.
  helper::Status Prepare();
  // Makes the output directory again when someone removed it while the server ran.
  helper::Status RemakeOutput();
  // Runs one build into the staging directory, its log relayed into the server's.
  BuildOutcome RunBuild(const std::vector<std::string>& args);
  bool Stopping();

  RebuildOptions options_;
  EventHub& hub_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool prepared_ = false;  // the staging directory is a copy of the output; rebuild thread only
  bool requested_ = false;
  bool stopping_ = false;
  pid_t child_ = -1;  // the build under way; under mutex_
  std::thread thread_;
};

}  // namespace quorvel::serve
