/*
 * Runs jobs on worker threads fed by one bounded queue, with mutex_ guarding jobs_ and stopping_.
 * TryPush adds at the back and wakes one worker; each worker sits in Loop and takes from the front
 * through Next until Next hands it an empty function. Stop only sets the flag and joins, so jobs
 * already queued still run.
 */
#include "server/work_queue.h"

#include <pthread.h>

namespace Server {

WorkQueue::WorkQueue(std::string name, int threads, size_t capacity, Options options)
    : capacity_(capacity), options_(std::move(options)) {
  for (int i = 0; i < std::max(1, threads); ++i) {
    threads_.emplace_back([this] { Loop(); });
    // Linux allows a thread name 15 characters plus the terminator and rejects a longer one.
    pthread_setname_np(threads_.back().native_handle(), name.substr(0, 15).c_str());
  }
}

WorkQueue::WorkQueue(std::string name, int threads, size_t capacity)
    : WorkQueue(std::move(name), threads, capacity, Options{}) {}

WorkQueue::~WorkQueue() {
  Stop();
}

bool WorkQueue::TryPush(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    if (stopping_ || jobs_.size() >= capacity_) return false;
    jobs_.push_back(std::move(job));
  }
  ready_.notify_one();
  return true;
}

void WorkQueue::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

size_t WorkQueue::Pending() const {
  std::lock_guard lock(mutex_);
  return jobs_.size();
}

std::function<void()> WorkQueue::Next() {
  std::unique_lock lock(mutex_);
  auto ready = [this] { return stopping_ || !jobs_.empty(); };
  if (options_.on_idle && !ready() && !ready_.wait_for(lock, options_.idle_after, ready)) {
    // Unlocked so that pushes and other workers go on during on_idle; the untimed wait below tests
    // the predicate first, so a job that came meanwhile is not missed.
    lock.unlock();
    options_.on_idle();
    lock.lock();
  }
  ready_.wait(lock, ready);
  if (jobs_.empty()) return {};  // stopping and drained
  std::function<void()> job = std::move(jobs_.front());
  jobs_.pop_front();
  return job;
}

void WorkQueue::Loop() {
  if (options_.on_start) options_.on_start();
  while (std::function<void()> job = Next()) job();
}

}  // namespace Server
