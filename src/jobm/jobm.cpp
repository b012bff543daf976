#include "jobm/jobm.h"

#include "jobm/cpu_count.h"
#include "jobm/queue.h"
#include "progress/progress.h"

namespace quorvel::jobm {
namespace {

// Started on first use and dropped by Wait once its workers are joined, so that a later
// run of the process starts a pool of its own; never destroyed while a worker may run (the
// process ends through _exit, or after Wait).
JobQueue*& PoolSlot() {
  static JobQueue* pool = nullptr;
  return pool;
}

JobQueue& Pool() {
  JobQueue*& pool = PoolSlot();
  if (!pool) pool = new JobQueue(CountAllowedCpus());
  return *pool;
}

}  // namespace

void Enqueue(std::vector<Job> jobs) {
  Pool().Enqueue(std::move(jobs));
}

// The display stops only after the last job: stopped earlier, its final bars would show
// jobs that were still running as unfinished for good.
void Wait() {
  Pool().Close();
  Pool().Join();
  delete PoolSlot();
  PoolSlot() = nullptr;
  progress::Stop();
}

}  // namespace quorvel::jobm
