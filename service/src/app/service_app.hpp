// Puts the service together from its options and runs it until SIGINT or SIGTERM.
#pragma once

#include "app/options.hpp"

namespace sevaro {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadOptions = 2;

// Returns the process exit status.
int runService(const Options& options);

}  // namespace sevaro
