// Keeps jobs that write the same output file from running at the same time.
//
// Each job with a target draws a ticket when it is handed over; a worker waits until the
// target's previous tickets are done before it runs the job. Tickets are drawn in hand-over
// order, so jobs for one file run in the order they were handed over and the file ends up
// as the last of them wrote it. No deadlock: a job only ever waits for jobs handed over
// before it, and the earliest unfinished job always runs.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace quorvel::jobm {

class TargetOrder {
 public:
  // Draws the next ticket of `target`; called in hand-over order.
  uint64_t Draw(const std::string& target);
  // Blocks until every earlier ticket of `target` has been released.
  void Acquire(const std::string& target, uint64_t ticket);
  // Ends the turn of the ticket that holds `target`.
  void Release(const std::string& target);

 private:
  struct Turns {
    uint64_t drawn = 0;    // tickets handed out
    uint64_t serving = 0;  // the ticket whose turn it is
  };
  std::mutex mutex_;
  std::condition_variable turn_changed_;
  std::unordered_map<std::string, Turns> turns_;  // only targets with tickets outstanding
};

}  // namespace quorvel::jobm
