// The bounded work queue: a full queue refuses at once, what was taken is run before the
// threads stop, and each thread's start and idle hooks (the hashing threads keep and give back
// their hash memory with them) run on that thread at the right moments.
#include "server/work_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Server::WorkQueue;

TEST(WorkQueue, AFullQueueRefusesAtOnceAndStopRunsWhatItTook) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::atomic<int> ran{0};
  WorkQueue queue("test-queue", 1, 2);
  std::promise<void> started;
  ASSERT_TRUE(queue.TryPush([&] {
    started.set_value();
    released.wait();
    ++ran;
  }));
  started.get_future().wait();  // the thread is busy: what follows waits in the queue
  EXPECT_TRUE(queue.TryPush([&] { ++ran; }));
  EXPECT_TRUE(queue.TryPush([&] { ++ran; }));
  EXPECT_FALSE(queue.TryPush([&] { ++ran; })) << "a third waiting job does not fit";
  EXPECT_EQ(queue.Pending(), 2u);
  release.set_value();
  queue.Stop();
  EXPECT_EQ(ran, 3);
  EXPECT_FALSE(queue.TryPush([&] { ++ran; })) << "a stopped queue takes nothing";
}

// Waits (a bounded time) until `count` reaches `target`.
bool Reaches(const std::atomic<int>& count, int target) {
  auto deadline = std::chrono::steady_clock::now() + 10s;
  while (count < target && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  return count == target;
}

TEST(WorkQueue, EachThreadRunsItsStartHookBeforeItsFirstJob) {
  std::mutex mutex;
  std::set<std::thread::id> started;
  thread_local bool has_started = false;
  std::atomic<int> jobs_before_start{0}, jobs{0};
  WorkQueue::Options options;
  options.on_start = [&] {
    has_started = true;
    std::lock_guard lock(mutex);
    started.insert(std::this_thread::get_id());
  };
  {
    WorkQueue queue("test-start", 2, 64, options);
    for (int i = 0; i < 20; ++i)
      ASSERT_TRUE(queue.TryPush([&] {
        jobs_before_start += has_started ? 0 : 1;
        ++jobs;
      }));
  }
  EXPECT_EQ(jobs, 20);
  EXPECT_EQ(jobs_before_start, 0);
  EXPECT_EQ(started.size(), 2u);
}

TEST(WorkQueue, TheIdleHookRunsOncePerIdleSpell) {
  std::atomic<int> idle_spells{0};
  WorkQueue::Options options;
  options.idle_after = 100ms;
  options.on_idle = [&] { ++idle_spells; };
  WorkQueue queue("test-idle", 1, 8, options);
  auto run = [&] {
    std::promise<void> done;
    EXPECT_TRUE(queue.TryPush([&] { done.set_value(); }));
    done.get_future().wait();
  };
  for (int i = 0; i < 5; ++i) run();  // one after another: the thread never waits long
  EXPECT_EQ(idle_spells, 0);
  EXPECT_TRUE(Reaches(idle_spells, 1));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(idle_spells, 1) << "a long idle spell gives back only once";
  run();
  EXPECT_TRUE(Reaches(idle_spells, 2)) << "after a new job, the next spell gives back again";
}

}  // namespace
