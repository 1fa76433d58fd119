#include "credential/serial_worker.h"

#include <exception>
#include <iostream>

namespace sevaro::credential {

SerialWorker::SerialWorker() : thread_([this](const std::stop_token& stop) { run(stop); }) {}

SerialWorker::~SerialWorker() {
  thread_.request_stop();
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

void SerialWorker::run(const std::stop_token& stop) {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, stop, [this] { return !jobs_.empty(); });
      if (stop.stop_requested()) return;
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
