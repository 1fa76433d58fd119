#include "credential/serial_worker.h"

#include <exception>
#include <iostream>

namespace sevaro::credential {

SerialWorker::SerialWorker() : thread_([this] { run(); }) {}

SerialWorker::~SerialWorker() {
  {
    const std::scoped_lock lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
  // Dropped here, on the owner's thread, after the worker has ended.
  jobs_.clear();
}

void SerialWorker::post(std::function<void()> job) {
  {
    const std::scoped_lock lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialWorker::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // A job that throws ends alone; what it was to answer is dropped with it,
    // which rejects the call.
    try {
      job();
    } catch (const std::exception& error) {
      std::cerr << "sevaro: a background job failed: " << error.what() << '\n';
    }
  }
}

}  // namespace sevaro::credential
