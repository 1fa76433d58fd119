// Times the host's whole-or-nothing file write (desktop/atomic_file.h) of one
// file, as file.saveText does it once the user has chosen the path.
// Usage: sevaro-atomic-write-bench <source file> <target file> <rounds>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: sevaro-atomic-write-bench <source file> <target file> <rounds>\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string bytes = text.str();
  const int rounds = std::max(1, std::stoi(argv[3]));
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (auto written = sevaro::desktop::writeFileAtomically(argv[2], bytes); !written) {
      std::cerr << written.error() << '\n';
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::ranges::sort(times);
  std::cout << "write " << bytes.size() << " bytes: median " << times[times.size() / 2]
            << " ms, max " << times.back() << " ms over " << rounds << " rounds\n";
  return 0;
}
