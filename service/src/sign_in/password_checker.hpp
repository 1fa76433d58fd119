// Checks sign-in passwords against their stored hashes on a few threads of
// their own that run at a lower priority. A check takes a tenth of a second
// of one core and 64 MiB, so sign-ins queue here for one another, and the
// desk's requests go first when they need the processor at the same time.
// A phone without an account is checked against a decoy hash of the same
// cost, so that the time of the answer does not tell which phones have
// accounts.
#pragma once

#include <condition_variable>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sevaro::sign_in {

class PasswordChecker {
 public:
  // Runs checks on `threads` threads (at least one).
  explicit PasswordChecker(unsigned threads);
  PasswordChecker(const PasswordChecker&) = delete;
  PasswordChecker& operator=(const PasswordChecker&) = delete;
  ~PasswordChecker();

  // True when the password matches the hash; without a hash the check costs
  // the same and never matches. Waits for the check.
  bool matches(const std::optional<std::string>& storedHash, std::string_view password);

 private:
  struct Check {
    const std::string& hash;
    std::string_view password;
    std::promise<bool> matched;
  };
  void run();

  std::mutex mutex_;
  std::condition_variable queued_;
  std::deque<Check*> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Half of the processor's cores, at least one: the rest stays free for the desk.
unsigned defaultCheckThreads();

}  // namespace sevaro::sign_in
