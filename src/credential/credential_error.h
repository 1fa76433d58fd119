#pragma once

#include <string>

namespace sevaro::credential {

struct CredentialError {
  enum class Kind {
    Unavailable,  // no session, no service, or it did not answer in time
    NoEntry,      // nothing stored under the entry
    BadData,      // the stored blob is not a token
    TooLong,      // an attribute or the token is over its limit
    Refused,      // the store refused the request; the text says why
  };
  Kind kind;
  std::string message;
};

CredentialError unavailableError(std::string_view detail);
CredentialError refusedError(std::string_view detail);

}  // namespace sevaro::credential
