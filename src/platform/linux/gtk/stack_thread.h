#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

namespace sevaro::platform::linux_os::gtk {

// Runs `work` on a new POSIX thread with a stack of `stackBytes` and joins it.
std::expected<void, std::string> runOnThreadWithStack(std::size_t stackBytes,
                                                      const std::function<void()>& work);

}  // namespace sevaro::platform::linux_os::gtk
