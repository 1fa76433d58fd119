#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "credential/credential_backend.h"
#include "credential/credential_entry.h"
#include "credential/credential_error.h"

namespace sevaro::credential {

// Whose token it is: the service of its entry (the application identifier) and
// the comment naming the component that stored it.
struct TokenOwner {
  std::string service;
  std::string comment;
};

// After a store fails to answer, the token calls fail at once for this long
// instead of each waiting on it again; then the store is probed anew.
inline constexpr std::chrono::seconds kSilentStoreRecheckAfter{10};

// The session token kept as a UTF-16LE blob under service `owner.service`,
// account `auth_token`. Its calls block while the store works: make them off
// the event loop, one at a time.
class TokenStore {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  TokenStore(CredentialBackend& backend, TokenOwner owner,
             Clock now = std::chrono::steady_clock::now);

  // Probes the store unless a recent answer (or silence) still holds; the other
  // calls do this first.
  std::expected<void, CredentialError> checkStore();

  std::expected<void, CredentialError> save(std::string_view token);
  // std::nullopt when nothing is stored. The caller zeroes the returned text when done.
  std::expected<std::optional<std::string>, CredentialError> load();
  // Succeeds also when nothing was stored.
  std::expected<void, CredentialError> clear();

 private:
  std::expected<CredentialEntry, CredentialError> entry();
  // Remembers a store that did not answer.
  template <typename T>
  T noted(T result);

  struct Silence {
    std::chrono::steady_clock::time_point since;
    CredentialError error;
  };

  CredentialBackend& backend_;
  TokenOwner owner_;
  Clock now_;
  bool answered_ = false;
  std::optional<Silence> silence_;
};

}  // namespace sevaro::credential
