#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "credential/token_store.h"

namespace sevaro::testing {

// Credentials in memory, keyed by target name; `failure` makes every access fail.
class FakeCredentialBackend : public credential::CredentialBackend {
 public:
  std::map<std::string, std::vector<std::uint8_t>> entries;
  std::optional<credential::CredentialError> failure;
  std::vector<credential::CredentialEntry> seen;

  std::expected<void, credential::CredentialError> write(
      const credential::CredentialEntry& entry, std::span<const std::uint8_t> blob) override {
    seen.push_back(entry);
    if (failure) return std::unexpected(*failure);
    entries[entry.targetName].assign(blob.begin(), blob.end());
    return {};
  }
  std::expected<credential::SecureBytes, credential::CredentialError> read(
      const credential::CredentialEntry& entry) override {
    seen.push_back(entry);
    if (failure) return std::unexpected(*failure);
    auto it = entries.find(entry.targetName);
    if (it == entries.end()) return std::unexpected(noEntry());
    return credential::SecureBytes(std::span<const std::uint8_t>(it->second));
  }
  std::expected<void, credential::CredentialError> remove(
      const credential::CredentialEntry& entry) override {
    seen.push_back(entry);
    if (failure) return std::unexpected(*failure);
    if (entries.erase(entry.targetName) == 0) return std::unexpected(noEntry());
    return {};
  }

 private:
  static credential::CredentialError noEntry() {
    return {credential::CredentialError::Kind::NoEntry, "no entry"};
  }
};

}  // namespace sevaro::testing
