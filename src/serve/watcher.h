// Watches the sources of a site with inotify and calls back, debounced, when they change:
// whole directory trees (directories made later are watched as they appear) and single
// files, which are watched by name in their directory because editors replace a file by
// renaming another onto it.
//
// The watcher owns one thread; the callback runs on it, once per burst of changes.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "helper/result.h"
#include "serve/dir_walk.h"

namespace quorvel::serve {

class Watcher {
 public:
  // A burst ends when nothing changed for `quiet`; a burst that goes on is cut after a
  // second, so that a steady trickle of changes still gets rebuilds.
  Watcher(std::vector<std::string> trees, std::vector<std::string> files,
          std::function<void()> on_change,
          std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
  ~Watcher();

  // Sets up inotify and the watches, then starts the thread. A tree or file that does not
  // exist yet is watched for in its parent directory.
  helper::Status Start();
  void Stop();

 private:
  struct Watch {
    std::string path;
    bool tree = false;  // every change below it counts
  };

  void Loop();
  // Watches `dir` and the directories below it; `seen` keeps one walk out of link loops.
  void AddTree(const std::string& dir, SeenDirs& seen);
  void AddWatch(const std::string& dir, bool tree);
  void Rescan();
  // Handles one event; true when it changes what the site is built from.
  bool Handle(int wd, uint32_t mask, const std::string& name);

  std::vector<std::string> trees_;
  std::function<void()> on_change_;
  std::chrono::milliseconds quiet_;
  // Parent directory -> names in it that count: watched files and trees not there yet.
  std::map<std::string, std::set<std::string>> names_;
  std::unordered_map<int, Watch> watches_;
  bool warned_ = false;
  int inotify_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::thread thread_;
};

}  // namespace quorvel::serve
