/*
 * Turns a test-control JSON body into a checked Injection, and keeps the active injections in a
 * map keyed by path and method, where an empty method stands for any. Every member is read and
 * type-checked first; ranges are checked as the Injection is built. Add, clear and take each hold
 * the one mutex, so they may run from different request threads.
 */
#include "transport/injections.hpp"

#include <algorithm>
#include <cctype>

#include "transport/json_input.hpp"

namespace sevaro {
namespace {

constexpr std::int64_t kMaxDelayMs = 60000;

std::string upper(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

}  // namespace

Result<Injection> parseInjection(const nlohmann::json& body) {
  auto path = input::requiredString(body, "path");
  if (!path) return std::unexpected(path.error());
  if (!path->starts_with("/")) return std::unexpected(badRequest("path must start with /", "path"));
  auto method = input::optionalString(body, "method");
  if (!method) return std::unexpected(method.error());
  auto delayMs = input::optionalInteger(body, "delayMs");
  if (!delayMs) return std::unexpected(delayMs.error());
  auto status = input::optionalInteger(body, "status");
  if (!status) return std::unexpected(status.error());
  auto code = input::optionalInteger(body, "code");
  if (!code) return std::unexpected(code.error());
  auto message = input::optionalString(body, "message");
  if (!message) return std::unexpected(message.error());
  auto msg = input::optionalString(body, "msg");
  if (!msg) return std::unexpected(msg.error());
  auto times = input::optionalInteger(body, "times");
  if (!times) return std::unexpected(times.error());

  Injection injection;
  injection.path = *path;
  // An empty method counts as none, so the injection applies to every method but OPTIONS; other
  // methods are uppercased, so "get" is keyed as "GET".
  if (*method && !(*method)->empty()) injection.method = upper(**method);
  const std::int64_t delay = delayMs->value_or(0);
  // Absent means no delay; both bounds are inclusive, so 60000 passes and 60001 is refused.
  if (delay < 0 || delay > kMaxDelayMs) {
    return std::unexpected(badRequest("delayMs must be 0 to 60000", "delayMs"));
  }
  injection.delay = std::chrono::milliseconds(delay);
  if (*status) {
    if (**status < 200 || **status > 599) {
      return std::unexpected(badRequest("status must be 200 to 599", "status"));
    }
    injection.status = static_cast<int>(**status);
  }
  if (const auto found = body.find("body"); found != body.end()) injection.body = *found;
  if (*code) injection.code = static_cast<int>(**code);
  // When both are sent, "msg" wins: the answer names its message member "msg", and "message" is
  // dropped.
  if (*msg) {
    injection.messageMember = "msg";
    injection.message = **msg;
  } else if (*message) {
    injection.message = **message;
  }
  if (*times) {
    if (**times < 1) return std::unexpected(badRequest("times must be at least 1", "times"));
    injection.times = static_cast<int>(**times);
  }
  return injection;
}

void Injections::add(Injection injection) {
  std::lock_guard lock(mutex_);
  // An absent method is keyed as "", the same key that take falls back to.
  auto key = std::make_pair(injection.path, injection.method.value_or(""));
  byPathAndMethod_.insert_or_assign(std::move(key), std::move(injection));
}

void Injections::clear() {
  std::lock_guard lock(mutex_);
  byPathAndMethod_.clear();
}

std::optional<Injection> Injections::take(const std::string& method, const std::string& path) {
  std::lock_guard lock(mutex_);
  auto found = byPathAndMethod_.find({path, method});
  // A preflight is not the call itself: only an injection naming OPTIONS applies to it.
  if (found == byPathAndMethod_.end() && method != "OPTIONS")
    found = byPathAndMethod_.find({path, ""});
  if (found == byPathAndMethod_.end()) return std::nullopt;
  Injection injection = found->second;
  // The returned copy keeps the count from before this use. With times 2, the first take leaves 1
  // and the second erases the entry; without times the entry stays.
  if (found->second.times && --*found->second.times == 0) byPathAndMethod_.erase(found);
  return injection;
}

}  // namespace sevaro
