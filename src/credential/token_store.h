#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "credential/credential_entry.h"
#include "credential/credential_error.h"
#include "credential/secure_bytes.h"

namespace sevaro::credential {

// A platform store of generic credentials. A missing entry is reported as
// CredentialError::Kind::NoEntry by read and remove.
class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;
  virtual std::expected<void, CredentialError> write(const CredentialEntry& entry,
                                                     std::span<const std::uint8_t> blob) = 0;
  virtual std::expected<SecureBytes, CredentialError> read(const CredentialEntry& entry) = 0;
  virtual std::expected<void, CredentialError> remove(const CredentialEntry& entry) = 0;
};

// The session token kept as a UTF-16LE blob under service `identifier`, account `auth_token`.
class TokenStore {
 public:
  explicit TokenStore(CredentialBackend& backend);

  std::expected<void, CredentialError> save(std::string_view token);
  // std::nullopt when nothing is stored. The caller zeroes the returned text when done.
  std::expected<std::optional<std::string>, CredentialError> load();
  // Succeeds also when nothing was stored.
  std::expected<void, CredentialError> clear();

 private:
  std::expected<CredentialEntry, CredentialError> entry() const;

  CredentialBackend& backend_;
};

}  // namespace sevaro::credential
