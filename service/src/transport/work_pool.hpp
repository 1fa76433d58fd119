// A few threads that run the requests' work (database, password checks) off
// the I/O threads, with a bounded queue: work that finds the queue full is
// refused at once rather than waiting behind everything else.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace sevaro {

class WorkPool {
 public:
  // `niceness` above 0 lowers the threads' priority below the process's.
  WorkPool(unsigned threads, std::size_t maxQueued, int niceness = 0);
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;
  // Drops what is still queued and joins the threads.
  ~WorkPool();

  // False, and the work is not taken, when the queue already holds maxQueued items.
  bool tryPost(std::function<void()> work);

 private:
  void run(int niceness);

  std::size_t maxQueued_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace sevaro
