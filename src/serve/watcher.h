// Watches the sources of a site with inotify and calls back, debounced, when they change:
// whole directory trees (directories made later are watched as they appear) and single
// files, which are watched by name in their directory because editors replace a file by
// renaming another onto it.
//
// The watcher owns one thread; the callbacks run on it: `trees_now` when it watches anew
// (after config.yml changed, say), `on_change` once per burst of changes, with the paths
// that changed in it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "helper/result.h"
#include "serve/dir_walk.h"
#include "serve/watch_rules.h"

namespace quorvel::serve {

class Watcher {
 public:
  // What trees to watch now: asked whenever the watcher watches anew; nothing keeps the
  // trees it has.
  using TreesNow = std::function<std::optional<std::vector<std::string>>()>;

  using OnChange = std::function<void(Changes)>;

  // A burst ends when nothing changed for `quiet` (see Burst): short, since saving a page
  // should show at once, and a change that comes later simply causes one more build.
  Watcher(std::vector<std::string> trees, std::vector<std::string> files, OnChange on_change,
          TreesNow trees_now = {}, std::chrono::milliseconds quiet = std::chrono::milliseconds(15));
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
  // What one event means, with the path it names added to `changes`; adds the watches of a
  // directory that came.
  WatchAction Handle(int wd, uint32_t mask, const std::string& name, Changes& changes);
  // Sets the trees to watch and the names that count in their parent directories.
  void SetTrees(std::vector<std::string> trees);

  std::vector<std::string> trees_;
  std::vector<std::string> files_;
  OnChange on_change_;
  TreesNow trees_now_;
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
