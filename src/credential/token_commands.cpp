/*
 * Registers the three token operations with the dispatcher. Each handler only posts a job to the
 * worker, which calls the TokenStore and then answers the reply, so requests run in posting order
 * off the dispatcher's thread.
 */
#include "credential/token_commands.h"

#include "bridge/wire.h"
#include "credential/secure_bytes.h"

namespace sevaro::credential {

namespace {

using bridge::CallResult;
using bridge::Json;
using bridge::Reply;

CallResult toCallResult(const std::expected<void, CredentialError>& result) {
  if (!result) return std::unexpected(result.error().message);
  return nullptr;
}

}  // namespace

TokenCommands::TokenCommands(CredentialBackend& backend, TokenOwner owner)
    : store_(backend, std::move(owner)) {
  // The first job probes the store, so its answer or its silence is recorded before any page
  // request runs.
  worker_.post([this] { (void)store_.checkStore(); });
}

std::expected<void, std::string> TokenCommands::addOperations(bridge::Dispatcher& dispatcher) {
  auto save = [this](Json args, const Reply& reply) {
    worker_.post([this, args = std::move(args), reply]() mutable {
      auto& token = args["token"].get_ref<std::string&>();
      auto saved = store_.save(token);
      // The token text inside the moved argument is zeroed after the save, whether it succeeded or
      // failed.
      secureZero(token);
      reply.send(toCallResult(saved));
    });
  };
  auto load = [this](const Json&, const Reply& reply) {
    worker_.post([this, reply] {
      auto token = store_.load();
      if (!token) return reply.send(std::unexpected(token.error().message));
      if (!*token) return reply.send(nullptr);
      reply.send(Json(**token));
      secureZero(**token);
    });
  };
  auto clear = [this](const Json&, const Reply& reply) {
    worker_.post([this, reply] { reply.send(toCallResult(store_.clear())); });
  };
  return dispatcher.addAsync({
      {bridge::op::kSaveToken, {{"token", bridge::ArgType::String}}, save},
      {bridge::op::kLoadToken, {}, load},
      {bridge::op::kClearToken, {}, clear},
  });
}

}  // namespace sevaro::credential
