#pragma once
// A fixed set of threads taking jobs from a bounded queue. A job that does not fit is refused
// at once, so a flood of one kind of work is turned away instead of piling up.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Server {

class WorkQueue {
 public:
  struct Options {
    std::function<void()> on_start;  // run by each thread before its first job
    // Run by a thread that has waited `idle_after` for a job, once each time: what it keeps for
    // a run of jobs it can give back then.
    std::chrono::milliseconds idle_after{0};
    std::function<void()> on_idle;
  };

  // `name` names the threads (seen in a debugger or top).
  WorkQueue(std::string name, int threads, size_t capacity, Options options);
  WorkQueue(std::string name, int threads, size_t capacity);
  ~WorkQueue();  // runs what is queued, then joins
  WorkQueue(const WorkQueue&) = delete;
  WorkQueue& operator=(const WorkQueue&) = delete;

  // False when the queue is full or stopping; the job is then not run.
  bool TryPush(std::function<void()> job);
  // Refuses new jobs, finishes the queued ones and joins the threads.
  void Stop();
  size_t Pending() const;

 private:
  void Loop();
  // The next job; empty when stopping and drained. Calls on_idle when the wait is long.
  std::function<void()> Next();

  const size_t capacity_;
  const Options options_;
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace Server
