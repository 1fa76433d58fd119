// Limits on guessing: failed sign-ins per phone and per client address, and
// captchas issued per client address, each counted in a sliding window.
// Counts live in memory only; a restart forgets them.
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace sevaro::sign_in {

using Clock = std::chrono::steady_clock;

inline constexpr std::chrono::minutes kFailureWindow{15};
inline constexpr std::chrono::minutes kCaptchaWindow{1};
// An address past its failures waits this long per failure past the limit
// (one at the limit) for each answer, up to kMaxClientPause.
inline constexpr std::chrono::seconds kClientPausePerFailure{1};
inline constexpr std::chrono::seconds kMaxClientPause{10};

struct Limits {
  std::size_t failuresPerPhone = 5;    // failed sign-ins of one phone within kFailureWindow
  std::size_t failuresPerClient = 20;  // failed sign-ins from one address before it is slowed
  std::size_t captchasPerMinute = 30;  // captchas for one address within kCaptchaWindow
};

// Events per key within a sliding window, at most `limit` (at least 1) of them.
class WindowCounter {
 public:
  WindowCounter(std::size_t limit, Clock::duration window);

  // How long the key must wait before another event, nothing when it may have one now.
  std::optional<Clock::duration> waitFor(const std::string& key, Clock::time_point now);
  // The key's events within the window.
  std::size_t count(const std::string& key, Clock::time_point now);
  void add(const std::string& key, Clock::time_point now);
  void removeNewest(const std::string& key);
  void forget(const std::string& key);
  void clear();
  std::size_t limit() const { return limit_; }

 private:
  // Now and then, keys whose events have all expired are dropped.
  void sweep(Clock::time_point now);

  std::size_t limit_;
  Clock::duration window_;
  std::unordered_map<std::string, std::deque<Clock::time_point>> events_;
  std::size_t callsSinceSweep_ = 0;
};

struct Attempt {
  // Set when the phone has failed too often: the whole seconds to wait.
  std::optional<std::chrono::seconds> lockedFor;
  // How long the answer waits because the client address failed too often.
  // An address is slowed, never locked: behind one shared address (a
  // restaurant's network) a guest must not lock the staff out.
  std::chrono::milliseconds pause{0};
};

// The limits of the sign-in calls; every method may be called from any worker.
class Guard {
 public:
  explicit Guard(const Limits& limits);

  // Starts an attempt for the phone from the client. It counts as a failure
  // of both until it is withdrawn or succeeds, so attempts made at the same
  // time cannot pass the limit together. A locked phone's attempt is not counted.
  Attempt beginAttempt(const std::string& phone, const std::string& client);
  // The attempt never checked a password (its captcha was refused).
  void withdrawAttempt(const std::string& phone, const std::string& client);
  // The password matched: the phone's failures are forgotten.
  void succeeded(const std::string& phone, const std::string& client);

  // Counts one captcha for the client, or the whole seconds it must wait.
  std::optional<std::chrono::seconds> issueCaptcha(const std::string& client);

  // Forgets every count.
  void clear();

 private:
  std::mutex mutex_;
  WindowCounter phones_;
  WindowCounter clients_;
  WindowCounter captchas_;
};

}  // namespace sevaro::sign_in
