#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace sevaro::credential {

// One thread that runs jobs one at a time, in the order they were posted.
class SerialWorker {
 public:
  SerialWorker();
  // Drops the jobs that have not started and waits for the one that runs.
  ~SerialWorker();
  SerialWorker(const SerialWorker&) = delete;
  SerialWorker& operator=(const SerialWorker&) = delete;

  void post(std::function<void()> job);

 private:
  void run();

  // The stop is a flag under the same mutex as the queue, so the worker sees
  // it or is already waiting when it is set. A stop_token's callback would
  // wake the worker through the token's own semaphore instead, which can
  // leave the owner waiting for a worker that never wakes.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the queue exists
};

}  // namespace sevaro::credential
