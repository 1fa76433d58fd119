#include "updater/stall_watch.h"

#include <utility>

namespace sevaro::updater {

StallWatch::StallWatch(std::chrono::milliseconds limit, std::function<void()> onStall)
    : limit_(limit),
      onStall_(std::move(onStall)),
      last_(std::chrono::steady_clock::now()),
      thread_([this] { watch(); }) {}

StallWatch::~StallWatch() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void StallWatch::progress() {
  const std::scoped_lock lock(mutex_);
  last_ = std::chrono::steady_clock::now();
}

bool StallWatch::stalled() {
  const std::scoped_lock lock(mutex_);
  return stalled_;
}

void StallWatch::watch() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    const auto deadline = last_ + limit_;
    if (std::chrono::steady_clock::now() >= deadline) {
      stalled_ = true;
      lock.unlock();
      onStall_();
      return;
    }
    // Progress only moves the deadline later, so waking at the old one and
    // looking again is enough; stopping wakes it at once.
    wake_.wait_until(lock, deadline, [this] { return stopping_; });
  }
}

}  // namespace sevaro::updater
