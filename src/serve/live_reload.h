// Live reload: the script that HTML answers carry, and the hub that tells every open page
// about finished rebuilds (reload) and failed ones (the error, shown in an overlay), and
// shows the broken links of the last good build as warnings.
//
// The rebuild thread publishes, one HTTP thread per open page waits. Each page keeps only
// two counters; the hub keeps the latest error alone, so memory stays bounded however slow
// a page reads. A page whose connection breaks is noticed at the next write, at the latest
// after one keep-alive interval.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "serve/build_report.h"

namespace quorvel::serve {

// The path of the event stream; chosen so that no site file is likely to have it.
inline constexpr std::string_view kEventsPath = "/__quorvel/events";

// Open pages the server keeps in touch with; each holds a server thread while open.
inline constexpr int kMaxPages = 32;

// The script put into HTML answers: it listens on the event stream (telling the hub the
// build generation the page was served from) and reloads, shows the error, or shows the
// warnings.
std::string ReloadScript(std::uint64_t generation);

class EventHub {
 public:
  // A page's position in the event history.
  struct Client {
    std::uint64_t generation = 0;  // the last build it has seen
    std::uint64_t error = 0;       // the last error it has been shown
    std::uint64_t warnings = 0;    // the last warnings it has been shown
  };

  explicit EventHub(int max_clients) : max_clients_(max_clients) {}

  std::uint64_t Generation() const;

  // A build succeeded: its broken links become the warnings that pages show (none: no
  // warnings); with `reload` (a rebuild, not the first build) every page reloads.
  void PublishBuild(const std::vector<LinkWarning>& warnings, bool reload);
  void PublishReload() { PublishBuild({}, true); }
  // A rebuild failed: every page shows `error` until the next reload.
  void PublishError(const BuildError& error);
  // The server stops: every waiting page is let go.
  void Stop();

  // A page opens the stream; false when the hub has `max_clients` already or has stopped.
  bool Join(Client& client, std::uint64_t served_generation);
  void Leave();

  // The next event for `client` as it goes on the stream ("event: ...\ndata: ...\n\n"),
  // waiting up to `timeout`: a comment line when nothing happened, empty once stopped.
  std::string Next(Client& client, std::chrono::milliseconds timeout);

 private:
  // The event `client` has not seen yet, or empty; the lock is held.
  std::string Pending(Client& client) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t generation_ = 0;
  std::uint64_t error_number_ = 0;
  std::string error_data_;  // the JSON of the current error; empty after a reload
  std::uint64_t warnings_number_ = 0;
  std::string warnings_data_;  // the JSON of the last good build's warnings; empty: none
  bool stopped_ = false;
  int clients_ = 0;
  int max_clients_;
};

}  // namespace quorvel::serve
