// The watcher's pure rules: what one inotify event means for the site (nothing, a rebuild,
// or a rebuild after watching everything anew), and when a burst of changes is over.
//
// Pure functions and a small value type; the watcher thread is their only caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quorvel::serve {

// One event as the watcher sees it.
struct WatchEvent {
  std::uint32_t mask = 0;  // inotify's bits (IN_MODIFY, IN_ISDIR, IN_Q_OVERFLOW, ...)
  std::string name;        // the entry of the watched directory; empty for the directory
  bool in_tree = false;    // the directory lies in a watched tree: every entry counts
  bool named = false;      // `name` is a watched file (config.yml) or tree root here
};

enum class WatchAction {
  kIgnore,
  kRebuild,
  // Rebuild, and first watch everything anew: events were lost, directories came or moved
  // (the paths known for the watches below them are stale), or a watched file such as
  // config.yml changed, which may name other trees to watch.
  kRewatch,
};

WatchAction Classify(const WatchEvent& event);

// What changed in one burst or more: the paths, or everything (events were lost,
// directories came or moved, config.yml changed), which a full build answers.
struct Changes {
  std::set<std::string> paths;
  bool everything = false;

  static Changes Everything() { return {{}, true}; }
  void Add(const Changes& more) {
    paths.insert(more.paths.begin(), more.paths.end());
    everything = everything || more.everything;
  }
};

// Files editors make beside the one being edited, never part of a site: swap files
// (".name.swp", ".swo", ".swx"), backups ("name~"), Vim's write test "4913", Emacs' lock
// links (".#name").
bool IsEditorScratch(std::string_view name);

// The changes of one burst: it ends when nothing changed for `quiet`, or a second after it
// began, so that a steady trickle of changes still gets rebuilds.
class Burst {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kLongest{1000};

  explicit Burst(std::chrono::milliseconds quiet) : quiet_(quiet) {}

  void Add(Clock::time_point now);
  // When the burst under way ends; nothing when no change is pending.
  std::optional<Clock::time_point> Due() const;
  // Whether a burst is over at `now`; if so, the next change starts a new one.
  bool TakeIfOver(Clock::time_point now);

 private:
  std::chrono::milliseconds quiet_;
  bool pending_ = false;
  Clock::time_point first_;
  Clock::time_point last_;
};

}  // namespace quorvel::serve
