#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace sevaro::updater {

// Gives up a transfer that makes no progress: unless progress() is called at
// least once every `limit`, `onStall` runs once, on the watch's own thread.
// Works the same over every HTTPS client, since each of them ends a transfer
// promptly when its stop token is triggered.
class StallWatch {
 public:
  StallWatch(std::chrono::milliseconds limit, std::function<void()> onStall);
  StallWatch(const StallWatch&) = delete;
  StallWatch& operator=(const StallWatch&) = delete;
  ~StallWatch();  // stops and joins the watch thread

  // Something arrived: the time without progress starts again.
  void progress();
  // Whether `onStall` has run.
  bool stalled();

 private:
  void watch();

  const std::chrono::milliseconds limit_;
  const std::function<void()> onStall_;
  std::mutex mutex_;
  // A flag under the mutex rather than a stop token: with the Windows
  // toolchain's libstdc++ a stop token's wake-up can leave the waiter asleep.
  std::condition_variable wake_;
  std::chrono::steady_clock::time_point last_;
  bool stalled_ = false;
  bool stopping_ = false;
  std::thread thread_;  // last: it uses the members above
};

}  // namespace sevaro::updater
