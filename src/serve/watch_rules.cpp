/*
 * Decides what one inotify event means and when a burst of changes is over.
 */
#include "serve/watch_rules.h"

#include <sys/inotify.h>

#include <algorithm>

namespace quorvel::serve {

bool IsEditorScratch(std::string_view name) {
  return name.ends_with(".swp") || name.ends_with(".swo") || name.ends_with(".swx") ||
         name.ends_with("~") || name == "4913" || name.starts_with(".#");
}

WatchAction Classify(const WatchEvent& event) {
  const std::uint32_t mask = event.mask;
  // Checked first: an overflow event belongs to no watch, and events were lost.
  if (mask & IN_Q_OVERFLOW) return WatchAction::kRewatch;
  // A directory watched only for a named file also reports its other entries, which count for
  // nothing.
  if ((mask & IN_IGNORED) || !(event.in_tree || event.named)) return WatchAction::kIgnore;
  if (event.named) return WatchAction::kRewatch;
  if (mask & (IN_MOVE_SELF | IN_DELETE_SELF)) return WatchAction::kRewatch;
  if (mask & IN_ISDIR) {
    if (mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM)) return WatchAction::kRewatch;
    return WatchAction::kRebuild;
  }
  if (IsEditorScratch(event.name)) return WatchAction::kIgnore;
  return WatchAction::kRebuild;
}

void Burst::Add(Clock::time_point now) {
  if (!pending_) first_ = now;
  pending_ = true;
  last_ = now;
}

std::optional<Burst::Clock::time_point> Burst::Due() const {
  if (!pending_) return std::nullopt;
  // With quiet at 15 ms and a change every 10 ms, last_ + 15 ms keeps moving, so first_ + 1000 ms
  // ends the burst.
  return std::min(last_ + quiet_, first_ + kLongest);
}

bool Burst::TakeIfOver(Clock::time_point now) {
  if (!pending_ || now < *Due()) return false;
  pending_ = false;
  return true;
}

}  // namespace quorvel::serve
