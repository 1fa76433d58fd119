/*
 * Builds the credential entry for a service and account, deriving the target name and user name
 * from the account, and rejects it when an attribute is over its byte limit. Errors are TooLong,
 * and their text names the attribute and its limit.
 */
#include "credential/credential_entry.h"

#include <string>

namespace sevaro::credential {

namespace {

CredentialError tooLong(std::string_view attribute, std::size_t limit) {
  return {CredentialError::Kind::TooLong, "credential " + std::string(attribute) +
                                              " is longer than " + std::to_string(limit) +
                                              " bytes"};
}

}  // namespace

// Checks run in a fixed order (user name, target name, alias, comment), so only the first
// attribute over its limit is reported. A size equal to the limit passes.
std::expected<void, CredentialError> checkLimits(const CredentialEntry& entry) {
  if (entry.userName.size() > kMaxUserNameBytes)
    return std::unexpected(tooLong("user name", kMaxUserNameBytes));
  if (entry.targetName.size() > kMaxTargetNameBytes)
    return std::unexpected(tooLong("target name", kMaxTargetNameBytes));
  if (entry.targetAlias.size() > kMaxTargetAliasBytes)
    return std::unexpected(tooLong("target alias", kMaxTargetAliasBytes));
  if (entry.comment.size() > kMaxCommentBytes)
    return std::unexpected(tooLong("comment", kMaxCommentBytes));
  return {};
}

std::expected<CredentialEntry, CredentialError> makeCredentialEntry(std::string_view service,
                                                                    std::string_view account,
                                                                    std::string_view comment) {
  // Example: account "auth_token" and service "app" give the target name "auth_token.app" and the
  // user name "auth_token"; the alias stays empty.
  CredentialEntry entry{
      .service = std::string(service),
      .account = std::string(account),
      .targetName = std::string(account).append(".").append(service),
      .userName = std::string(account),
      .targetAlias = {},
      .comment = std::string(comment),
  };
  if (auto ok = checkLimits(entry); !ok) return std::unexpected(ok.error());
  return entry;
}

CredentialError tokenTooLongError() {
  return {CredentialError::Kind::TooLong,
          "token is longer than " + std::to_string(kMaxTokenBlobBytes) + " bytes of UTF-16"};
}

}  // namespace sevaro::credential
