#pragma once

#include <chrono>
#include <memory>

#include "credential/credential_backend.h"

namespace sevaro::platform::linux_os::secret_service {

// How long a Secret Service request may take; a keyring waiting on an unlock
// prompt or a bus that does not answer is reported as unavailable after it.
inline constexpr std::chrono::milliseconds kRequestTimeout{5000};
// How long the keyring may take to answer a ping before it is taken as not
// running (a stopped process keeps its bus name and never answers).
inline constexpr std::chrono::milliseconds kProbeTimeout{500};

// Generic credentials in the Secret Service (libsecret), one item per entry with
// the attributes service, account and target. Calls block the calling thread
// only, and each runs to completion before the next.
class SecretServiceStore : public credential::CredentialBackend {
 public:
  explicit SecretServiceStore(std::chrono::milliseconds requestTimeout = kRequestTimeout,
                              std::chrono::milliseconds probeTimeout = kProbeTimeout);
  ~SecretServiceStore() override;
  SecretServiceStore(const SecretServiceStore&) = delete;
  SecretServiceStore& operator=(const SecretServiceStore&) = delete;

  std::expected<void, credential::CredentialError> probe() override;
  std::expected<void, credential::CredentialError> write(
      const credential::CredentialEntry& entry, std::span<const std::uint8_t> blob) override;
  std::expected<credential::SecureBytes, credential::CredentialError> read(
      const credential::CredentialEntry& entry) override;
  std::expected<void, credential::CredentialError> remove(
      const credential::CredentialEntry& entry) override;

 private:
  struct Requests;
  std::chrono::milliseconds requestTimeout_;
  std::chrono::milliseconds probeTimeout_;
  std::unique_ptr<Requests> requests_;
};

}  // namespace sevaro::platform::linux_os::secret_service
