#pragma once

#include "credential/credential_backend.h"

namespace sevaro::platform::windows::credential_manager {

// Generic credentials in the Windows Credential Manager of the logged-on user,
// one per entry under its target name, kept with enterprise persistence (across
// logons, roaming with the profile). The blob is stored as given. Every limit is
// checked here before the store is asked.
class WindowsCredentialStore : public credential::CredentialBackend {
 public:
  // Part of the system: it always answers.
  std::expected<void, credential::CredentialError> probe() override;
  std::expected<void, credential::CredentialError> write(
      const credential::CredentialEntry& entry, std::span<const std::uint8_t> blob) override;
  std::expected<credential::SecureBytes, credential::CredentialError> read(
      const credential::CredentialEntry& entry) override;
  std::expected<void, credential::CredentialError> remove(
      const credential::CredentialEntry& entry) override;
};

}  // namespace sevaro::platform::windows::credential_manager
