// Small helpers the service benchmarks share: latency percentiles, dates and
// the service's memory as the kernel reports it.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "day_key.hpp"

namespace sevaro::bench {

// The value below which `fraction` of the sorted values lie.
inline double percentile(const std::vector<double>& sorted, double fraction) {
  if (sorted.empty()) return 0;
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1));
  return sorted[index];
}

// Prints "label  n  p50  p99  max" of latencies in milliseconds.
inline void printLatencies(const char* label, std::vector<double> latenciesMs, int failures) {
  std::sort(latenciesMs.begin(), latenciesMs.end());
  std::printf("%-34s %-6zu %-9d %-9.2f %-9.2f %-9.2f\n", label, latenciesMs.size(), failures,
              percentile(latenciesMs, 0.50), percentile(latenciesMs, 0.99),
              latenciesMs.empty() ? 0.0 : latenciesMs.back());
}

inline void printLatencyHeader() {
  std::printf("%-34s %-6s %-9s %-9s %-9s %-9s\n", "", "n", "failures", "p50 ms", "p99 ms",
              "max ms");
}

// A "VmRSS"-style line of /proc/<pid>/status in MiB, or -1 when unreadable.
inline double processMemoryMiB(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return -1;
}

}  // namespace sevaro::bench
