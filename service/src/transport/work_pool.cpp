/*
 * Runs posted work on a fixed set of threads, which take it first in, first out from one deque
 * under a mutex. tryPost refuses work rather than let the queue grow past maxQueued. The
 * destructor sets stopping_ and wakes all threads.
 */
#include "transport/work_pool.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

namespace sevaro {

WorkPool::WorkPool(unsigned threads, std::size_t maxQueued, int niceness)
    : maxQueued_(maxQueued) {
  // At least one thread is started, even when 0 is asked for.
  for (unsigned i = 0; i < std::max(threads, 1U); ++i) {
    threads_.emplace_back([this, niceness] { run(niceness); });
  }
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool WorkPool::tryPost(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() >= maxQueued_) return false;
    queue_.push_back(std::move(work));
  }
  queued_.notify_one();
  return true;
}

void WorkPool::run(int niceness) {
  // Linux gives each thread its own nice value.
  if (niceness > 0) setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), niceness);
  while (true) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // Stopping is checked before the queue, so work still queued when the pool goes away never
      // runs.
      if (stopping_) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    work();
  }
}

}  // namespace sevaro
