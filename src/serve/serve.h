// The development server of -serve: it builds the site, serves the output directory over
// HTTP, watches the site's sources and rebuilds on change, and makes open pages reload (or
// show the error of a failed build) through a script added to HTML answers. Every build,
// the first one included, runs in a process of its own, so that a failing build leaves
// the server running.
//
// Called by app/ on the main thread: Open checks the layout, takes the output directory
// and binds the port, Run builds and serves. Start-up failures are answered as errors whose
// message is the whole log text; once running, failures of builds are reported to the log
// and the pages, and only SIGINT or SIGTERM end it.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "helper/result.h"
#include "serve/output_lock.h"

namespace quorvel::serve {

struct Options {
  std::string out_dir;  // cleaned; must exist
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: a free port
  std::vector<std::string> watch_trees;
  std::vector<std::string> watch_files;
  // The trees to watch as the site's configuration names them now (nothing when it cannot
  // be read): asked again after config.yml changed.
  std::function<std::optional<std::vector<std::string>>()> watch_trees_now;
  std::string program;                        // the program a build runs
  std::vector<std::string> first_build_args;  // its arguments for the first build
  std::vector<std::string> build_args;        // for a rebuild; both but the output directory
  std::string rebuild_log_level = "warning";  // of a rebuild
};

class EventHub;
class HttpServer;

class Session {
 public:
  // Checks that the output directory and what is watched do not overlap, binds the port,
  // takes the lock that keeps other servers off the output directory, and makes sure the
  // staging directory can be swapped with it.
  static helper::Result<std::unique_ptr<Session>> Open(const Options& options);
  ~Session();

  // Runs the first build, then serves (also when it failed) until SIGINT or SIGTERM; then
  // stops the watcher, ends a build under way and closes the server. Fails only when the
  // sources cannot be watched.
  helper::Status Run();

 private:
  Session() = default;
  // The trees to watch after config.yml changed; nothing keeps the ones watched.
  std::optional<std::vector<std::string>> TreesNow() const;

  Options options_;
  std::string out_dir_;  // real path
  std::optional<OutputLock> lock_;
  std::string staging_dir_;
  int port_ = 0;
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace quorvel::serve
