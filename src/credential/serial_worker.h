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
  void run(const std::stop_token& stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::deque<std::function<void()>> jobs_;
  std::jthread thread_;  // last: starts once the queue exists
};

}  // namespace sevaro::credential
