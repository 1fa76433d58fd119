#include "sign_in/password_checker.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>

#include "sign_in/crypto.hpp"

namespace sevaro::sign_in {
namespace {

// The hash of 32 random bytes that were thrown away, made with the limits
// crypto::hashPassword uses; no password matches it.
constexpr const char* kDecoyHash =
    "$argon2id$v=19$m=65536,t=2,p=1$9s+RhatPtDEFe63l5OsMaQ$"
    "xFc39YKB39To5ZnMVcFLv6ceiEvusd0DvokMDWm42ow";

// Nice value of the checking threads: they get about a tenth of a core that
// a request's thread wants at the same time.
constexpr int kCheckNice = 10;

}  // namespace

PasswordChecker::PasswordChecker(unsigned threads) {
  for (unsigned i = 0; i < std::max(threads, 1U); ++i) threads_.emplace_back([this] { run(); });
}

PasswordChecker::~PasswordChecker() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (auto& thread : threads_) thread.join();
}

bool PasswordChecker::matches(const std::optional<std::string>& storedHash,
                              std::string_view password) {
  static const std::string decoy = kDecoyHash;
  Check check{storedHash ? *storedHash : decoy, password, {}};
  auto matched = check.matched.get_future();
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(&check);
  }
  queued_.notify_one();
  return matched.get() && storedHash.has_value();
}

void PasswordChecker::run() {
  // Linux gives each thread its own nice value.
  setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kCheckNice);
  while (true) {
    Check* check = nullptr;
    {
      std::unique_lock lock(mutex_);
      queued_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (queue_.empty()) return;
      check = queue_.front();
      queue_.pop_front();
    }
    check->matched.set_value(crypto::verifyPassword(check->hash, check->password));
  }
}

unsigned defaultCheckThreads() { return std::max(std::thread::hardware_concurrency() / 2, 1U); }

}  // namespace sevaro::sign_in
