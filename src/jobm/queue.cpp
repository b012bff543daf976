#include "jobm/queue.h"

#include <exception>

#include "logger/logger.h"
#include "progress/progress.h"

namespace quorvel::jobm {

JobQueue::JobQueue(int workers) {
  workers_.reserve(static_cast<size_t>(workers));
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

JobQueue::~JobQueue() {
  Close();
  Join();
}

void JobQueue::Enqueue(std::vector<Job> jobs) {
  for (const Job& job : jobs) progress::IncrTotal(job.Category);
  std::unique_lock lock(mutex_);
  // Only one list at a time is on offer; a second caller waits for the first hand-over.
  taken_.wait(lock, [&] { return !slot_ || closed_; });
  if (closed_) logger::P("job list handed to the queue after it was closed");
  List list{std::move(jobs), {}};
  // Tickets are drawn under the queue lock, so their order is the hand-over order.
  list.tickets.reserve(list.jobs.size());
  for (const Job& job : list.jobs)
    list.tickets.push_back(job.Target.empty() ? 0 : order_.Draw(job.Target));
  slot_ = std::move(list);
  const uint64_t mine = ++handed_;
  offered_.notify_one();
  taken_.wait(lock, [&] { return taken_count_ >= mine; });
}

void JobQueue::Close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  offered_.notify_all();
  taken_.notify_all();
}

void JobQueue::Join() {
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void JobQueue::WorkerLoop() {
  for (;;) {
    List list;
    {
      std::unique_lock lock(mutex_);
      offered_.wait(lock, [&] { return slot_ || closed_; });
      if (!slot_) return;  // closed and nothing left on offer
      list = std::move(*slot_);
      slot_.reset();
      ++taken_count_;
    }
    taken_.notify_all();
    for (size_t i = 0; i < list.jobs.size(); ++i) Run(list.jobs[i], list.tickets[i]);
  }
}

void JobQueue::Run(Job& job, uint64_t ticket) {
  if (!job.Target.empty()) order_.Acquire(job.Target, ticket);
  progress::DescribeCurrent(job.Category, job.Description);
  try {
    if (job.Function) job.Function();
  } catch (const std::exception& e) {
    // Jobs report their own failures; an exception here is a bug, not a user error.
    logger::P("job '%s' failed: %s", job.Description, e.what());
  }
  progress::IncrDone(job.Category);
  if (!job.Target.empty()) order_.Release(job.Target);
}

}  // namespace quorvel::jobm
