/*
 * Counts sign-in failures and captchas per key in sliding windows and turns the counts into locks
 * and pauses. WindowCounter keeps a deque of timestamps per key, oldest first, drops expired ones
 * when asked and now and then sweeps stale keys. Guard holds three counters behind one mutex: per
 * phone, which locks the phone; per client, which only slows it; and captchas per client.
 * beginAttempt counts an attempt before its password is checked, and withdrawAttempt or succeeded
 * later takes it back.
 */
#include "sign_in/sign_in_limits.hpp"

#include <algorithm>

namespace sevaro::sign_in {
namespace {

constexpr std::size_t kCallsBetweenSweeps = 1024;

// Rounds up to whole seconds and never goes below one: 200 ms becomes 1 s and 2.1 s becomes 3 s,
// so a caller told to wait is never told zero.
std::chrono::seconds wholeSeconds(Clock::duration wait) {
  return std::max(std::chrono::ceil<std::chrono::seconds>(wait), std::chrono::seconds(1));
}

}  // namespace

WindowCounter::WindowCounter(std::size_t limit, Clock::duration window)
    : limit_(limit), window_(window) {}

std::optional<Clock::duration> WindowCounter::waitFor(const std::string& key,
                                                      Clock::time_point now) {
  sweep(now);
  const auto found = events_.find(key);
  if (found == events_.end()) return std::nullopt;
  auto& stamps = found->second;
  while (!stamps.empty() && stamps.front() + window_ <= now) stamps.pop_front();
  if (stamps.empty()) {
    events_.erase(found);
    return std::nullopt;
  }
  // With limit 5 and 7 live stamps, stamps[2] is the one after whose expiry only 4 remain, so the
  // wait ends at stamps[2] + window.
  if (stamps.size() < limit_) return std::nullopt;
  // The oldest events that must expire before the count is below the limit again.
  return stamps[stamps.size() - limit_] + window_ - now;
}

std::size_t WindowCounter::count(const std::string& key, Clock::time_point now) {
  waitFor(key, now);  // drops the expired events
  const auto found = events_.find(key);
  return found == events_.end() ? 0 : found->second.size();
}

void WindowCounter::add(const std::string& key, Clock::time_point now) {
  events_[key].push_back(now);
}

void WindowCounter::removeNewest(const std::string& key) {
  const auto found = events_.find(key);
  if (found == events_.end()) return;
  if (!found->second.empty()) found->second.pop_back();
  if (found->second.empty()) events_.erase(found);
}

void WindowCounter::forget(const std::string& key) { events_.erase(key); }

void WindowCounter::clear() { events_.clear(); }

void WindowCounter::sweep(Clock::time_point now) {
  // Only every 1024th call walks the whole map. It erases keys whose newest stamp has expired,
  // because those hold no live event.
  if (++callsSinceSweep_ < kCallsBetweenSweeps) return;
  callsSinceSweep_ = 0;
  std::erase_if(events_, [&](const auto& entry) {
    return entry.second.empty() || entry.second.back() + window_ <= now;
  });
}

Guard::Guard(const Limits& limits)
    : phones_(limits.failuresPerPhone, kFailureWindow),
      clients_(limits.failuresPerClient, kFailureWindow),
      captchas_(limits.captchasPerMinute, kCaptchaWindow) {}

Attempt Guard::beginAttempt(const std::string& phone, const std::string& client) {
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  // A locked phone returns before anything is added, so retrying during a lock does not lengthen
  // it.
  if (const auto phoneWait = phones_.waitFor(phone, now)) {
    return Attempt{.lockedFor = wholeSeconds(*phoneWait)};
  }
  Attempt attempt;
  // The client's failures are counted before this attempt is added. With the default limit of 20,
  // 23 failures are 4 past the limit and give a 4 s pause, and any count from 29 up gives the 10 s
  // cap; the min also keeps the int conversion small.
  const std::size_t clientFailures = clients_.count(client, now);
  if (clientFailures >= clients_.limit()) {
    const auto pastLimit = static_cast<int>(
        std::min<std::size_t>(clientFailures - clients_.limit() + 1, kMaxClientPause.count()));
    attempt.pause = std::min<std::chrono::milliseconds>(kClientPausePerFailure * pastLimit,
                                                        kMaxClientPause);
  }
  phones_.add(phone, now);
  clients_.add(client, now);
  return attempt;
}

void Guard::withdrawAttempt(const std::string& phone, const std::string& client) {
  std::lock_guard lock(mutex_);
  phones_.removeNewest(phone);
  clients_.removeNewest(client);
}

void Guard::succeeded(const std::string& phone, const std::string& client) {
  std::lock_guard lock(mutex_);
  phones_.forget(phone);
  // Only the stamp this attempt added is taken from the client, so its earlier failures stay
  // counted, while every failure of the phone is dropped.
  clients_.removeNewest(client);
}

std::optional<std::chrono::seconds> Guard::issueCaptcha(const std::string& client) {
  const auto now = Clock::now();
  std::lock_guard lock(mutex_);
  // A client at its captcha limit is refused without being counted again.
  if (const auto wait = captchas_.waitFor(client, now)) return wholeSeconds(*wait);
  captchas_.add(client, now);
  return std::nullopt;
}

void Guard::clear() {
  std::lock_guard lock(mutex_);
  phones_.clear();
  clients_.clear();
  captchas_.clear();
}

}  // namespace sevaro::sign_in
