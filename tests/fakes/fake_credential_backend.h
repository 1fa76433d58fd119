#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "credential/credential_backend.h"

namespace sevaro::testing {

// Credentials in memory, keyed by target name; safe to use from a worker thread
// while the test looks on. `failure` makes every access fail, `probeFailure` the
// probe; while held, every call waits until the test lets it go, like a keyring
// that waits for an unlock prompt.
class FakeCredentialBackend : public credential::CredentialBackend {
 public:
  void fail(std::optional<credential::CredentialError> error) {
    locked()->failure = std::move(error);
  }
  void failProbe(std::optional<credential::CredentialError> error) {
    locked()->probeFailure = std::move(error);
  }
  void hold() { locked()->held = true; }
  void release() {
    locked()->held = false;
    changed_.notify_all();
  }
  // Stores a blob as another program would.
  void put(const std::string& target, std::vector<std::uint8_t> blob) {
    locked()->entries[target] = std::move(blob);
  }
  std::optional<std::vector<std::uint8_t>> blobOf(const std::string& target) {
    auto state = locked();
    const auto it = state->entries.find(target);
    if (it == state->entries.end()) return std::nullopt;
    return it->second;
  }
  std::vector<std::string> calls() { return locked()->calls; }
  std::vector<credential::CredentialEntry> seen() { return locked()->seen; }
  // Blocks until `count` calls have reached the store (held or not).
  void waitForCalls(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return state_.calls.size() >= count; });
  }

  std::expected<void, credential::CredentialError> probe() override {
    auto lock = enter("probe", nullptr);
    if (state_.probeFailure) return std::unexpected(*state_.probeFailure);
    return {};
  }
  std::expected<void, credential::CredentialError> write(
      const credential::CredentialEntry& entry, std::span<const std::uint8_t> blob) override {
    auto lock = enter("write", &entry);
    if (state_.failure) return std::unexpected(*state_.failure);
    state_.entries[entry.targetName].assign(blob.begin(), blob.end());
    return {};
  }
  std::expected<credential::SecureBytes, credential::CredentialError> read(
      const credential::CredentialEntry& entry) override {
    auto lock = enter("read", &entry);
    if (state_.failure) return std::unexpected(*state_.failure);
    auto it = state_.entries.find(entry.targetName);
    if (it == state_.entries.end()) return std::unexpected(noEntry());
    return credential::SecureBytes(std::span<const std::uint8_t>(it->second));
  }
  std::expected<void, credential::CredentialError> remove(
      const credential::CredentialEntry& entry) override {
    auto lock = enter("remove", &entry);
    if (state_.failure) return std::unexpected(*state_.failure);
    if (state_.entries.erase(entry.targetName) == 0) return std::unexpected(noEntry());
    return {};
  }

 private:
  struct State {
    std::map<std::string, std::vector<std::uint8_t>> entries;
    std::optional<credential::CredentialError> failure;
    std::optional<credential::CredentialError> probeFailure;
    bool held = false;
    std::vector<std::string> calls;
    std::vector<credential::CredentialEntry> seen;
  };

  // The state under the lock, for the test's own reads and changes.
  class Guard {
   public:
    explicit Guard(FakeCredentialBackend& backend)
        : lock_(backend.mutex_), state_(backend.state_) {}
    State* operator->() { return &state_; }

   private:
    std::scoped_lock<std::mutex> lock_;
    State& state_;
  };
  Guard locked() { return Guard(*this); }

  std::unique_lock<std::mutex> enter(const char* call, const credential::CredentialEntry* entry) {
    std::unique_lock lock(mutex_);
    state_.calls.emplace_back(call);
    if (entry) state_.seen.push_back(*entry);
    changed_.notify_all();
    changed_.wait(lock, [this] { return !state_.held; });
    return lock;
  }

  static credential::CredentialError noEntry() {
    return {credential::CredentialError::Kind::NoEntry, "no entry"};
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  State state_;
};

}  // namespace sevaro::testing
