/*
 * Watches source trees and single files with inotify on a thread of its own and reports each
 * finished burst of changes. Start makes the watches before the thread runs, so afterwards only
 * that thread touches them. Loop polls the inotify descriptor and a stop pipe, turns events into a
 * Changes and a Burst through Handle and Classify, and when the burst ends watches anew if asked
 * and calls on_change_. Files and tree roots count by name in watches on their parent directories.
 */
#include "serve/watcher.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

#include "helper/file_io.h"
#include "helper/path_clean.h"
#include "logger/logger.h"
#include "serve/dir_walk.h"

namespace quorvel::serve {
namespace {

constexpr uint32_t kMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                           IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

std::pair<std::string, std::string> SplitParent(const std::string& path) {
  std::string clean = helper::CleanPath(path);
  size_t slash = clean.rfind('/');
  // Examples: "a/b" gives ("a", "b"), "b" gives (".", "b"), "/b" gives ("/", "b").
  if (slash == std::string::npos) return {".", clean};
  return {slash == 0 ? "/" : clean.substr(0, slash), clean.substr(slash + 1)};
}

}  // namespace

Watcher::Watcher(std::vector<std::string> trees, std::vector<std::string> files, OnChange on_change,
                 TreesNow trees_now, std::chrono::milliseconds quiet)
    : files_(std::move(files)),
      on_change_(std::move(on_change)),
      trees_now_(std::move(trees_now)),
      quiet_(quiet) {
  SetTrees(std::move(trees));
}

void Watcher::SetTrees(std::vector<std::string> trees) {
  trees_ = std::move(trees);
  for (auto& tree : trees_) tree = helper::CleanPath(tree);
  names_.clear();
  for (const auto* paths : {&trees_, &files_}) {
    for (const auto& path : *paths) {
      auto [parent, name] = SplitParent(path);
      // A tree root counts by name in its parent, so its appearing or being renamed there is
      // noticed.
      names_[parent].insert(name);
    }
  }
}

Watcher::~Watcher() {
  // The thread polls both descriptors, so it is joined before they close.
  Stop();
  if (inotify_fd_ >= 0) close(inotify_fd_);
  for (int fd : stop_pipe_) {
    if (fd >= 0) close(fd);
  }
}

helper::Status Watcher::Start() {
  // Non-blocking, so Loop's read loop ends once the queue is drained.
  inotify_fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_fd_ < 0) return helper::Fail(helper::SysError("inotify_init", "", errno));
  if (pipe2(stop_pipe_, O_CLOEXEC) != 0) return helper::Fail(helper::SysError("pipe", "", errno));
  Rescan();
  thread_ = std::thread([this] { Loop(); });
  return {};
}

void Watcher::Stop() {
  // With no thread this does nothing, as when the destructor follows an explicit Stop.
  if (!thread_.joinable()) return;
  char byte = 0;
  [[maybe_unused]] ssize_t n = write(stop_pipe_[1], &byte, 1);
  thread_.join();
}

void Watcher::AddWatch(const std::string& dir, bool tree) {
  int wd = inotify_add_watch(inotify_fd_, dir.c_str(), kMask | IN_ONLYDIR);
  if (wd < 0) {
    // Out of watches (fs.inotify.max_user_watches) or unreadable: said once, serving goes on.
    if (errno != ENOENT && errno != ENOTDIR && !warned_) {
      warned_ = true;
      logger::E("could not watch '%s' for changes (Error: %s)", dir, helper::ErrnoText(errno));
    }
    return;
  }
  // Watching a directory twice answers the same descriptor, so its entry is shared and its tree
  // flag never drops back to false.
  Watch& watch = watches_[wd];
  watch.path = dir;
  watch.tree = watch.tree || tree;
}

void Watcher::AddTree(const std::string& dir, SeenDirs& seen) {
  // Links to directories are followed, as the build follows them.
  WalkDirs(
      dir,
      [this](const std::string& path) {
        AddWatch(path, true);
        return true;
      },
      seen);
}

// Watches everything again from the start: after a directory moved, the paths known for
// the watches below it are stale, and a changed config.yml may name other trees.
void Watcher::Rescan() {
  if (trees_now_) {
    if (auto trees = trees_now_()) SetTrees(std::move(*trees));
  }
  // Removed watches still send IN_IGNORED later; Handle drops these, their descriptors being gone.
  for (const auto& [wd, watch] : watches_) inotify_rm_watch(inotify_fd_, wd);
  watches_.clear();
  for (const auto& [parent, names] : names_) AddWatch(parent, false);
  SeenDirs seen;
  for (const auto& tree : trees_) AddTree(tree, seen);
}

WatchAction Watcher::Handle(int wd, uint32_t mask, const std::string& name, Changes& changes) {
  if (mask & IN_Q_OVERFLOW) return Classify({mask, name, false, false});
  auto found = watches_.find(wd);
  if (found == watches_.end()) return WatchAction::kIgnore;
  const Watch watch = found->second;
  if (mask & IN_IGNORED) {
    watches_.erase(found);
    return WatchAction::kIgnore;
  }
  bool named = false;
  if (!name.empty()) {
    auto names = names_.find(watch.path);
    named = names != names_.end() && names->second.count(name) != 0;
  }
  WatchAction action = Classify({mask, name, watch.tree, named});
  // An entry's rebuild records its path, say "/site/content/post.md"; any other action that counts
  // marks everything changed.
  if (action == WatchAction::kRebuild && !name.empty()) {
    changes.paths.insert(watch.path + "/" + name);
  } else if (action != WatchAction::kIgnore) {
    changes.everything = true;
  }
  return action;
}

void Watcher::Loop() {
  Burst burst(quiet_);
  bool rescan = false;
  Changes changes;
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  for (;;) {
    // No burst pending: wait without a timeout; otherwise wake when it is due, at once if already
    // past.
    int timeout = -1;
    if (auto due = burst.Due()) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*due - Burst::Clock::now());
      timeout = static_cast<int>(std::max<long long>(0, left.count()));
    }
    std::array<pollfd, 2> fds = {{{inotify_fd_, POLLIN, 0}, {stop_pipe_[0], POLLIN, 0}}};
    int ready = poll(fds.data(), fds.size(), timeout);
    if (ready < 0 && errno != EINTR) return;
    if (fds[1].revents != 0) return;
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      ssize_t n;
      // Events vary in length: the header plus event->len bytes of NUL-padded name.
      while ((n = read(inotify_fd_, buffer.data(), buffer.size())) > 0) {
        for (ssize_t at = 0; at < n;) {
          const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
          at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
          std::string name = event->len > 0 ? std::string(event->name) : std::string();
          WatchAction action = Handle(event->wd, event->mask, name, changes);
          if (action == WatchAction::kIgnore) continue;
          rescan = rescan || action == WatchAction::kRewatch;
          burst.Add(Burst::Clock::now());
        }
      }
    }
    if (burst.TakeIfOver(Burst::Clock::now())) {
      // Watching anew before on_change_ means changes made while it runs already reach the new
      // watches, their events waiting in the kernel queue.
      if (rescan) Rescan();
      rescan = false;
      on_change_(std::exchange(changes, {}));
    }
  }
}

}  // namespace quorvel::serve
