// A fixed set of worker threads fed through an unbuffered hand-over of job lists.
//
// The process keeps one JobQueue for its whole life (jobm.cpp); tests make their own with a
// chosen number of workers.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "jobm/jobm.h"
#include "jobm/target_order.h"

namespace quorvel::jobm {

class JobQueue {
 public:
  // Starts `workers` threads, all idle.
  explicit JobQueue(int workers);
  // Closes and joins, for queues that are not the process's own.
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // Counts the jobs in the progress totals and returns once a worker has taken the list.
  void Enqueue(std::vector<Job> jobs);
  // No list can be handed over afterwards; idle workers end.
  void Close();
  // Returns when every worker has ended, that is every list handed over has run.
  void Join();

 private:
  struct List {
    std::vector<Job> jobs;
    std::vector<uint64_t> tickets;  // per job; meaningful for jobs with a Target
  };

  void WorkerLoop();
  void Run(Job& job, uint64_t ticket);

  std::mutex mutex_;
  std::condition_variable offered_;  // a list waits in `slot_`, or the queue was closed
  std::condition_variable taken_;    // a worker emptied `slot_`
  std::optional<List> slot_;         // the list being handed over: the queue holds no more
  uint64_t handed_ = 0;              // lists put into the slot so far
  uint64_t taken_count_ = 0;         // lists taken out of it so far
  bool closed_ = false;
  TargetOrder order_;
  std::vector<std::thread> workers_;
};

}  // namespace quorvel::jobm
