/*
 * Runs a function on a new POSIX thread with a chosen stack size and blocks until that thread
 * ends, turning each pthread error code into a message.
 */
#include "platform/linux/gtk/stack_thread.h"

#include <pthread.h>

#include <cstring>

namespace sevaro::platform::linux_os::gtk {

namespace {

void* runWork(void* work) {
  (*static_cast<const std::function<void()>*>(work))();
  return nullptr;
}

// For error 22 this gives "Invalid argument (os error 22)".
std::string osError(int error) {
  return std::strerror(error) + std::string(" (os error ") + std::to_string(error) + ")";
}

}  // namespace

std::expected<void, std::string> runOnThreadWithStack(std::size_t stackBytes,
                                                      const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (int error = pthread_attr_init(&attributes); error != 0)
    return std::unexpected(osError(error));
  // Destroys the attributes on every return path below, including the failures.
  struct AttributesGuard {
    pthread_attr_t& attributes;
    ~AttributesGuard() { pthread_attr_destroy(&attributes); }
  } guard{attributes};
  if (int error = pthread_attr_setstacksize(&attributes, stackBytes); error != 0) {
    return std::unexpected(osError(error));
  }
  pthread_t thread{};
  // Passing the caller's function by address holds up because the join below keeps this call
  // waiting until the thread is done.
  if (int error =
          pthread_create(&thread, &attributes, runWork, const_cast<std::function<void()>*>(&work));
      error != 0) {
    return std::unexpected(osError(error));
  }
  if (int error = pthread_join(thread, nullptr); error != 0) return std::unexpected(osError(error));
  return {};
}

}  // namespace sevaro::platform::linux_os::gtk
