#include "jobm/jobm.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <future>
#include <numeric>
#include <thread>

#include <gtest/gtest.h>

#include "jobm/cpu_count.h"
#include "jobm/queue.h"
#include "logger/logger.h"
#include "progress/progress.h"

namespace quorvel::jobm {
namespace {

using namespace std::chrono_literals;

Job MakeJob(std::function<void()> fn, std::string target = {}) {
  return Job{std::move(fn), "test job", "test", std::move(target)};
}

TEST(JobQueueTest, MoreJobsThanWorkersEachRunOnceAndHandOverWaitsForAFreeWorker) {
  const int total_before = progress::OverallTotal();
  const int done_before = progress::OverallDone();
  constexpr int kJobs = 40;
  std::vector<std::atomic<int>> runs(kJobs);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    JobQueue queue(2);
    // Both workers block; the third hand-over must wait until one of them is free.
    for (int i = 0; i < 2; ++i)
      queue.Enqueue({MakeJob([&runs, released, i] {
        released.wait();
        ++runs[i];
      })});
    // The third list is counted before it is offered: once the total shows it, its
    // Enqueue is under way, and it may return only after one of the blocked jobs has run.
    bool busy_at_return = false;
    std::thread third([&] {
      queue.Enqueue({MakeJob([&runs] { ++runs[2]; })});
      busy_at_return = runs[0] + runs[1] == 0;
    });
    while (progress::OverallTotal() - total_before < 3) std::this_thread::yield();
    release.set_value();
    third.join();
    EXPECT_FALSE(busy_at_return) << "Enqueue returned while every worker was busy";
    for (int i = 3; i < kJobs; ++i) queue.Enqueue({MakeJob([&runs, i] { ++runs[i]; })});
    queue.Close();
    queue.Join();
  }
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(runs[i], 1) << "job " << i;
  EXPECT_EQ(progress::OverallTotal() - total_before, kJobs);
  EXPECT_EQ(progress::OverallDone() - done_before, kJobs);
}

TEST(JobQueueTest, OneWorkerRunsListsInHandOverOrder) {
  std::vector<int> order;  // only the single worker writes it
  {
    JobQueue queue(1);
    for (int i = 0; i < 20; ++i) queue.Enqueue({MakeJob([&order, i] { order.push_back(i); })});
  }
  std::vector<int> expected(20);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
}

TEST(JobQueueTest, ListRunsOnOneWorkerInListOrder) {
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  {
    JobQueue queue(4);
    std::vector<Job> list;
    for (int i = 0; i < 10; ++i)
      list.push_back(MakeJob([&, i] {
        order.push_back(i);
        threads.push_back(std::this_thread::get_id());
      }));
    queue.Enqueue(std::move(list));
  }
  std::vector<int> expected(10);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order, expected);
  for (const auto& id : threads) EXPECT_EQ(id, threads.front());
}

TEST(JobQueueTest, CloseWithoutJobsReturnsAtOnce) {
  auto start = std::chrono::steady_clock::now();
  JobQueue queue(3);
  queue.Close();
  queue.Join();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

// Jobs for the same target never overlap and run in hand-over order, even with many
// workers; jobs for other targets run beside them.
TEST(JobQueueTest, SameTargetRunsOneAfterAnotherInHandOverOrder) {
  std::vector<int> order_a, order_b;  // written without a lock: the ordering must protect it
  std::atomic<int> in_a{0}, max_in_a{0};
  {
    JobQueue queue(4);
    for (int i = 0; i < 30; ++i) {
      queue.Enqueue({MakeJob(
          [&, i] {
            int now = ++in_a;
            int seen = max_in_a;
            while (now > seen && !max_in_a.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(1ms);
            order_a.push_back(i);
            --in_a;
          },
          "out/a.html")});
      queue.Enqueue({MakeJob([&, i] { order_b.push_back(i); }, "out/b.html")});
    }
  }
  std::vector<int> expected(30);
  std::iota(expected.begin(), expected.end(), 0);
  EXPECT_EQ(order_a, expected);
  EXPECT_EQ(order_b, expected);
  EXPECT_EQ(max_in_a, 1);
}

TEST(JobCpuCountTest, FollowsTheAffinityMask) {
  int count = 0;
  std::thread pinned([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    ASSERT_EQ(sched_setaffinity(0, sizeof set, &set), 0);
    count = CountAllowedCpus();
  });
  pinned.join();
  EXPECT_EQ(count, 1);
}

// The process's own pool: jobs handed over run before Wait returns, also when Wait is the
// only call.
TEST(JobPoolDeathTest, WaitRunsEveryHandedOverJob) {
  EXPECT_EXIT(
      {
        Wait();
        std::fprintf(stderr, "empty wait returned\n");
        logger::EndProcess(0);
      },
      testing::ExitedWithCode(0), "empty wait returned");
  EXPECT_EXIT(
      {
        std::atomic<int> runs{0};
        for (int i = 0; i < 25; ++i)
          Enqueue({MakeJob([&runs] {
            std::this_thread::sleep_for(1ms);
            ++runs;
          })});
        Wait();
        std::fprintf(stderr, "ran %d\n", runs.load());
        logger::EndProcess(0);
      },
      testing::ExitedWithCode(0), "ran 25\n");
}

// A job that meets a fatal error ends the process with status 1 at once, while another job
// still runs on a second worker; a job that throws is a bug and aborts with status 2.
TEST(JobPoolDeathTest, FailingJobEndsTheProcess) {
  EXPECT_EXIT(
      {
        JobQueue* queue = new JobQueue(2);  // never destroyed: the process ends in a job
        queue->Enqueue({MakeJob([] {
          for (;;) std::this_thread::sleep_for(10ms);
        })});
        queue->Enqueue(
            {MakeJob([] { logger::Eexit(base::Fail("disk full"), "could not %s", "work"); })});
        for (;;) std::this_thread::sleep_for(10ms);
      },
      testing::ExitedWithCode(1), "could not work \\(Error: disk full\\)");
  EXPECT_EXIT(
      {
        JobQueue* queue = new JobQueue(1);
        queue->Enqueue({MakeJob([] { throw std::runtime_error("bad"); })});
        for (;;) std::this_thread::sleep_for(10ms);
      },
      testing::ExitedWithCode(2), "job 'test job' failed: bad");
}

}  // namespace
}  // namespace quorvel::jobm
