#pragma once

#include <chrono>

#include "credential/token_store.h"

typedef struct _GMainContext GMainContext;

namespace sevaro::credential {

// How long a Secret Service request may take; a keyring waiting on an unlock
// prompt or a bus that does not answer is reported as unavailable after it.
inline constexpr std::chrono::milliseconds kSecretServiceTimeout{5000};

// Generic credentials in the Secret Service (libsecret), one item per entry with
// the attributes service, account and target.
class SecretServiceStore : public CredentialBackend {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds timeout = kSecretServiceTimeout);
  ~SecretServiceStore() override;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  std::expected<void, CredentialError> write(const CredentialEntry& entry,
                                             std::span<const std::uint8_t> blob) override;
  std::expected<SecureBytes, CredentialError> read(const CredentialEntry& entry) override;
  std::expected<void, CredentialError> remove(const CredentialEntry& entry) override;

 private:
  std::chrono::milliseconds timeout_;
  // Requests run on this context so that waiting for them never runs the app's
  // own event loop.
  GMainContext* context_;
};

}  // namespace sevaro::credential
