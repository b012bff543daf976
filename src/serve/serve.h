// The development server of -serve: after a normal build it serves the output directory
// over HTTP, watches the site's sources and rebuilds on change, and makes open pages
// reload (or show the error of a failed rebuild) through a script added to HTML answers.
//
// Called by app/ on the main thread: Open before the first build, so that a port in use is
// reported at once, Run after it. Start-up failures end the process through the logger;
// once running, failures of rebuilds are reported to the log and the pages, and only
// SIGINT or SIGTERM end it.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace quorvel::serve {

struct Options {
  std::string out_dir;  // cleaned; must exist
  std::string host = "127.0.0.1";
  int port = 8080;  // 0: a free port
  std::vector<std::string> watch_trees;
  std::vector<std::string> watch_files;
  std::string program;                  // the program a rebuild runs
  std::vector<std::string> build_args;  // its arguments but the output directory
};

class EventHub;
class HttpServer;

class Session {
 public:
  // Checks that the output directory is no part of what is watched, makes sure the
  // staging directory can be swapped with it, and binds the port.
  static std::unique_ptr<Session> Open(const Options& options);
  ~Session();

  // Serves until SIGINT or SIGTERM, then stops the watcher, ends a build under way, closes
  // the server and answers the exit status 0.
  int Run();

 private:
  Session() = default;

  Options options_;
  std::string out_dir_;  // real path
  std::string staging_dir_;
  int port_ = 0;
  std::unique_ptr<EventHub> hub_;
  std::unique_ptr<HttpServer> http_;
};

}  // namespace quorvel::serve
