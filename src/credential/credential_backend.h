#pragma once

#include <cstdint>
#include <expected>
#include <span>

#include "credential/credential_entry.h"
#include "credential/credential_error.h"
#include "credential/secure_bytes.h"

namespace sevaro::credential {

// A platform store of generic credentials. Its calls block, each for a bounded
// time, and are made off the event loop. A missing entry is reported as
// CredentialError::Kind::NoEntry by read and remove.
class CredentialBackend {
 public:
  virtual ~CredentialBackend() = default;

  // Whether the store answers at all; quick, even when it does not. A store
  // that is part of the system answers at once.
  virtual std::expected<void, CredentialError> probe() = 0;

  virtual std::expected<void, CredentialError> write(const CredentialEntry& entry,
                                                     std::span<const std::uint8_t> blob) = 0;
  virtual std::expected<SecureBytes, CredentialError> read(const CredentialEntry& entry) = 0;
  virtual std::expected<void, CredentialError> remove(const CredentialEntry& entry) = 0;
};

}  // namespace sevaro::credential
