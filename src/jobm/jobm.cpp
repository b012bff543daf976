#include "jobm/jobm.h"

#include "jobm/cpu_count.h"
#include "jobm/queue.h"
#include "progress/progress.h"

namespace quorvel::jobm {
namespace {

// Started on first use; never destroyed: the process ends through _exit (logger) or after
// Wait has joined the workers, so no destructor may race with a running worker.
JobQueue& Pool() {
  static JobQueue* pool = new JobQueue(CountAllowedCpus());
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
  progress::Stop();
}

}  // namespace quorvel::jobm
