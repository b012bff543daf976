// The pool of worker threads and its job queue.
//
// One worker per processor the process may run on is started on the pool's first use and
// waits, idle, for lists of jobs. The main thread hands lists over with Enqueue while it
// renders pages and calls Wait once, as the last step of a run. Jobs run on the workers;
// a job that meets a fatal error ends the whole process from its worker (logger::Eexit).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace quorvel::jobm {

struct Job {
  // The work itself; it carries everything it needs, captured when it was made.
  std::function<void()> Function;
  // Shown after the category's progress bar while the job runs.
  std::string Description;
  // The progress category the job counts in ("compress", "image process").
  std::string Category;
  // The output file the job writes, or empty. Jobs with the same Target never run at the
  // same time: they run one after another in the order they were handed over, so the last
  // one handed over writes last.
  std::string Target = {};
};

// Counts each job in the progress totals, then hands the list to the queue as one item and
// returns once a worker has taken it (not when its jobs have run). Main thread only.
void Enqueue(std::vector<Job> jobs);

// Closes the queue, waits until every list handed over has run to its end, then stops the
// progress display (which draws the final bars). The next Enqueue, of a later run in the
// same process, starts a new pool.
void Wait();

}  // namespace quorvel::jobm
