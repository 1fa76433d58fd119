#pragma once

#include <expected>
#include <string>

#include "bridge/dispatcher.h"
#include "credential/credential_backend.h"
#include "credential/serial_worker.h"
#include "credential/token_store.h"

namespace sevaro::credential {

// save_token, load_token and clear_token. The store is used on a worker thread,
// one call at a time in the order the page made them, and each call is answered
// when the store has answered: a keyring that waits for an unlock prompt or does
// not answer never holds up the event loop.
class TokenCommands {
 public:
  // Starts probing the store at once, so that a store that does not answer is
  // known before the page first asks for the token.
  TokenCommands(CredentialBackend& backend, TokenOwner owner);

  std::expected<void, std::string> addOperations(bridge::Dispatcher& dispatcher);

 private:
  TokenStore store_;     // used on the worker only
  SerialWorker worker_;  // last: ends before the store goes
};

}  // namespace sevaro::credential
