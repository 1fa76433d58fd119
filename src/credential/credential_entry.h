#pragma once

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>

#include "credential/credential_error.h"

namespace sevaro::credential {

// Limits counted in bytes of the UTF-8 text; the token limit in bytes of its UTF-16 form.
inline constexpr std::size_t kMaxUserNameBytes = 513;
inline constexpr std::size_t kMaxTargetNameBytes = 32767;
inline constexpr std::size_t kMaxTargetAliasBytes = 256;
inline constexpr std::size_t kMaxCommentBytes = 256;
inline constexpr std::size_t kMaxTokenBlobBytes = 2560;

inline constexpr std::string_view kTokenAccount = "auth_token";

// A generic credential: one secret per (service, account), found by its target name.
struct CredentialEntry {
  std::string service;
  std::string account;
  std::string targetName;  // account + "." + service
  std::string userName;    // the account
  std::string targetAlias;
  std::string comment;
};

// Forms the entry and checks every attribute against its limit.
std::expected<CredentialEntry, CredentialError> makeCredentialEntry(std::string_view service,
                                                                    std::string_view account,
                                                                    std::string_view comment);

std::expected<void, CredentialError> checkLimits(const CredentialEntry& entry);

CredentialError tokenTooLongError();

}  // namespace sevaro::credential
