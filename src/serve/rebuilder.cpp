#include "serve/rebuilder.h"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <iterator>

#include "logger/logger.h"
#include "serve/staging.h"

namespace quorvel::serve {
namespace {

// The outcome of a build that could not be done.
BuildOutcome Failure(const helper::Error& error) {
  BuildOutcome outcome;
  outcome.error.message = error.message;
  return outcome;
}

}  // namespace

void Rebuilder::Start(std::function<void(bool)> built) {
  thread_ = std::thread([this, built = std::move(built)] { Loop(built); });
}

void Rebuilder::Request(const Changes& changes) {
  std::lock_guard lock(mutex_);
  requested_ = true;
  pending_.Add(changes);
  wake_.notify_all();
}

void Rebuilder::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    if (child_ > 0) kill(-child_, SIGTERM);  // its own process group
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  DropProcess();
  static_cast<void>(RemoveTree(options_.staging_dir));  // the server is ending: best effort
}

bool Rebuilder::Stopping() {
  std::lock_guard lock(mutex_);
  return stopping_;
}

helper::Result<bool> Rebuilder::RemakeOutput() {
  auto remade = RemakeIfMissing(options_.out_dir);
  if (!remade) return remade.error();
  if (remade.value()) logger::N("made the removed output directory %s again", options_.out_dir);
  return remade;
}

helper::Status Rebuilder::Prepare() {
  prepared_ = false;
  if (auto removed = RemoveTree(options_.staging_dir); !removed) return removed;
  if (auto remade = RemakeOutput(); !remade) return remade.error();
  if (auto linked = LinkTree(options_.out_dir, options_.staging_dir); !linked) {
    return helper::Fail("could not prepare the staging directory: " + linked.error().message);
  }
  prepared_ = true;
  return {};
}

void Rebuilder::Loop(const std::function<void(bool)>& built) {
  bool ok = BuildOnce(Changes::Everything(), /*first=*/true);
  if (Stopping()) return;
  built(ok);
  for (;;) {
    // After a full build or a failure the staging directory is made anew for the next
    // build, while nothing happens; after a build of the process that stays it is already.
    if (!prepared_) {
      if (auto again = Prepare(); !again) logger::E("%s", again.error().message);
    }
    Changes changes;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return requested_ || stopping_; });
      if (stopping_) return;
      requested_ = false;
      changes = std::exchange(pending_, {});
    }
    BuildOnce(changes, /*first=*/false);
  }
}

bool Rebuilder::BuildOnce(const Changes& changes, bool first) {
  auto start = std::chrono::steady_clock::now();
  auto elapsed = [&] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start)
        .count();
  };
  BuildOutcome outcome = BuildAndSwap(changes, first);
  if (Stopping()) return false;  // a build ended by the stop is no failure to report
  // The server's lines about a build carry the counters the build ended with.
  const std::string& counters = outcome.counters;
  if (!outcome.ok) {
    hub_.PublishError(outcome.error);
    logger::E("%s%s failed after %d ms: %s", counters, first ? "build" : "rebuild", elapsed(),
              outcome.error.message);
    return false;
  }
  for (const auto& warning : outcome.warnings) {
    logger::W("%sbroken link in '%s': '%s': %s", counters, warning.page, warning.link,
              warning.reason);
  }
  // The first build has said "done" itself, and no page is open yet to reload.
  hub_.PublishBuild(outcome.warnings, /*reload=*/!first);
  if (!first) logger::N("%srebuilt in %d ms", counters, elapsed());
  return true;
}

BuildOutcome Rebuilder::BuildAndSwap(const Changes& changes, bool first) {
  BuildOutcome outcome;
  bool kept = false;
  if (process_ && !changes.everything && prepared_) {
    ReportReader reader(options_.staging_dir, options_.shown_out_dir);
    // A process that died while it waited cannot be written to: a new one builds.
    if (process_->Send(changes.paths, options_.log_level)) {
      outcome = process_->Read(reader);
      kept = !outcome.needs_full;
      // What it wrote before it found the change too much goes with the staging directory.
      if (outcome.needs_full && !outcome.produced.empty()) prepared_ = false;
    }
  }
  if (!kept) {
    DropProcess();  // it ended, or it cannot build this change
    helper::Status prepared = prepared_ ? helper::Status() : Prepare();
    prepared_ = false;
    if (!prepared) return Failure(prepared.error());
    outcome = BuildInNewProcess(first ? options_.first_args : options_.args);
  }
  if (!outcome.ok) {
    prepared_ = false;
    DropProcess();
    return outcome;
  }
  if (auto swapped = SwapIn(outcome, kept); !swapped) return Failure(swapped.error());
  return outcome;
}

void Rebuilder::DropProcess() {
  process_.reset();
  std::lock_guard lock(mutex_);
  child_ = -1;
}

BuildOutcome Rebuilder::BuildInNewProcess(const std::vector<std::string>& build_args) {
  std::vector<std::string> args = build_args;
  args.push_back("-out");
  args.push_back(options_.staging_dir);
  auto started = BuildProcess::Start(options_.program, args, [this](pid_t pid) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    child_ = pid;
    return true;
  });
  if (!started) return Failure(started.error());
  process_ = std::move(started).value();
  ReportReader reader(options_.staging_dir, options_.shown_out_dir);
  BuildOutcome outcome = process_->Read(reader);
  if (!process_->waiting()) DropProcess();
  return outcome;
}

helper::Status Rebuilder::SwapIn(const BuildOutcome& outcome, bool kept) {
  std::set<std::string> produced(outcome.produced.begin(), outcome.produced.end());
  if (!kept) {
    std::set<std::string> stale;
    std::set_difference(produced_.begin(), produced_.end(), produced.begin(), produced.end(),
                        std::inserter(stale, stale.end()));
    if (auto removed = RemoveStale(options_.staging_dir, stale, produced); !removed) {
      return removed;
    }
  }
  auto remade = RemakeOutput();
  if (!remade) return remade.error();
  if (auto swapped = ExchangeDirs(options_.staging_dir, options_.out_dir); !swapped) {
    return swapped;
  }
  if (kept) {
    // Pages rendered again: the site is what it was, these files made anew.
    produced_.insert(produced.begin(), produced.end());
  } else {
    produced_ = std::move(produced);
  }
  prepared_ = false;
  // The staging directory holds the site before this build: what the build wrote makes it
  // the output's copy again. A removed output directory was made anew, empty: copy all.
  if (kept && !remade.value()) {
    if (auto relinked = Relink(options_.out_dir, options_.staging_dir, outcome.produced);
        relinked) {
      prepared_ = true;
    } else {
      logger::E("could not prepare the staging directory: %s", relinked.error().message);
    }
  }
  return {};
}

}  // namespace quorvel::serve
