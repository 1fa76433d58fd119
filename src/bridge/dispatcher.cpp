/*
 * Routes raw page messages to registered operation handlers and formats their answers. Modules
 * register handlers through add or addAsync, which both go through addEntry into one name-keyed
 * map. handleMessage parses a message, admit checks the caller, the name and the arguments, and
 * the chosen Entry then runs either its immediate handler, answered before handleMessage returns,
 * or its later handler, answered through a Reply that posts back to the loop. originOf gives the
 * normalised origin that admit compares with the app origin.
 */
#include "bridge/dispatcher.h"

#include <algorithm>
#include <cctype>
#include <exception>

#include "bridge/wire.h"

namespace sevaro::bridge {

namespace {

// Lower-cases byte by byte; the cast to unsigned char is needed because std::tolower is undefined
// for negative values other than EOF.
std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

// Linear search of op::kRefused; a name found there can neither be registered by addEntry nor
// reach a handler through admit.
bool isRefused(std::string_view name) {
  return std::ranges::find(op::kRefused, name) != std::end(op::kRefused);
}

}  // namespace

std::string originOf(std::string_view uri) {
  const auto schemeEnd = uri.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  const auto authorityStart = schemeEnd + 3;
  // When no '/', '?' or '#' follows, authorityEnd is npos and substr takes the rest of the URI as
  // the authority.
  const auto authorityEnd = uri.find_first_of("/?#", authorityStart);
  auto authority = uri.substr(authorityStart, authorityEnd - authorityStart);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  return lowered(uri.substr(0, schemeEnd)) + "://" + lowered(authority);
}

Dispatcher::Dispatcher(std::string appOrigin, PostToLoop post)
    : appOrigin_(std::move(appOrigin)), post_(std::move(post)) {}

// Moves each operation's rule and handler out of the vector. On the first failure it returns that
// error, and the operations added before it stay registered.
std::expected<void, std::string> Dispatcher::add(std::vector<Operation> operations) {
  for (auto& operation : operations) {
    if (auto added =
            addEntry(operation.name, {std::move(operation.args), std::move(operation.answer), {}});
        !added) {
      return added;
    }
  }
  return {};
}

// Same as add, except that the Entry holds the later handler and leaves now empty, which is how
// handleMessage tells the two kinds apart.
std::expected<void, std::string> Dispatcher::addAsync(std::vector<AsyncOperation> operations) {
  for (auto& operation : operations) {
    if (auto added =
            addEntry(operation.name, {std::move(operation.args), {}, std::move(operation.start)});
        !added) {
      return added;
    }
  }
  return {};
}

// Checks run in order: empty name, refused name, duplicate. A duplicate leaves the first
// registration in place because emplace does not overwrite.
std::expected<void, std::string> Dispatcher::addEntry(std::string_view name, Entry entry) {
  if (name.empty()) return std::unexpected(std::string("an operation needs a name"));
  if (isRefused(name)) {
    return std::unexpected("operation " + std::string(name) + " is refused to the page");
  }
  if (!operations_.emplace(std::string(name), std::move(entry)).second) {
    return std::unexpected("operation " + std::string(name) + " is added twice");
  }
  return {};
}

bool Dispatcher::answers(std::string_view operation) const {
  return operations_.contains(operation);
}

// The caller passes only if three things hold: it is the main frame, its document origin equals
// appOrigin_, and the page URI's origin equals it too. A matching frame origin inside a foreign
// page is therefore still refused. Refused names never enter operations_, so for them this reports
// "not allowed" rather than "unknown". The returned pointer points into operations_.
std::expected<const Dispatcher::Entry*, std::string> Dispatcher::admit(const Caller& caller,
                                                                       std::string_view name,
                                                                       const Json& args) const {
  if (!caller.mainFrame || caller.origin != appOrigin_ || originOf(caller.pageUri) != appOrigin_) {
    return std::unexpected(std::string(name) +
                           ": refused, calls are accepted only from the main frame of " +
                           appOrigin_);
  }
  const auto found = operations_.find(name);
  if (found == operations_.end()) {
    if (isRefused(name))
      return std::unexpected("operation " + std::string(name) + " is not allowed");
    return std::unexpected("unknown operation: " + std::string(name));
  }
  if (auto valid = checkArguments(name, found->second.args, args); !valid) {
    return std::unexpected(valid.error());
  }
  return &found->second;
}

void Dispatcher::handleMessage(const Caller& caller, std::string_view message,
                               const Respond& respond) {
  const auto answerNow = [&respond](const CallResult& result) {
    std::string text = formatReply(result);
    respond(text);
  };
  // Parsing with exceptions off yields a discarded value on bad input instead of throwing. The
  // is_object test keeps find from being called on a non-object.
  Json parsed = Json::parse(message, nullptr, false);
  const auto op = parsed.is_object() ? parsed.find(wire::kOperation) : parsed.end();
  if (parsed.is_discarded() || !parsed.is_object() || op == parsed.end() || !op->is_string()) {
    answerNow(std::unexpected(std::string("malformed bridge call")));
    return;
  }
  const std::string name = op->get<std::string>();
  const auto given = parsed.find(wire::kArguments);
  // Missing or null args become an empty object, so rules without required arguments still pass.
  // Otherwise args are moved out of parsed, which is not read again.
  Json args = given == parsed.end() || given->is_null() ? Json::object() : std::move(*given);

  auto operation = admit(caller, name, args);
  if (!operation) {
    answerNow(std::unexpected(operation.error()));
    return;
  }
  // A handler's exception ends its call, never the event loop.
  if ((*operation)->now) {
    CallResult result;
    // A std::exception from the handler becomes a rejection prefixed with the operation name, e.g.
    // "window.setSize: " followed by its what() text.
    try {
      result = (*operation)->now(args);
    } catch (const std::exception& error) {
      result = std::unexpected(name + ": " + error.what());
    }
    answerNow(result);
    return;
  }
  // The Reply copies respond and post_, so it can answer after this call returns. If the later
  // handler sends and then throws, the catch's send is ignored because only a call's first send
  // counts.
  const Reply reply(name, respond, post_);
  try {
    (*operation)->later(std::move(args), reply);
  } catch (const std::exception& error) {
    reply.send(std::unexpected(name + ": " + error.what()));
  }
}

}  // namespace sevaro::bridge
