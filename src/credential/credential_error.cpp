/*
 * Builds the two store errors that carry the store's own detail after a fixed description.
 */
#include "credential/credential_error.h"

namespace sevaro::credential {

CredentialError unavailableError(std::string_view detail) {
  std::string text = "credential storage unavailable";
  // An empty detail leaves the bare text, with no trailing colon.
  if (!detail.empty()) text.append(": ").append(detail);
  return {CredentialError::Kind::Unavailable, std::move(text)};
}

CredentialError refusedError(std::string_view detail) {
  return {CredentialError::Kind::Refused,
          std::string("credential storage refused the request: ").append(detail)};
}

}  // namespace sevaro::credential
