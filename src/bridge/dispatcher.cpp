#include "bridge/dispatcher.h"

#include <algorithm>
#include <cctype>

namespace sevaro::bridge {

namespace {

std::string_view typeName(ArgType type) {
  switch (type) {
    case ArgType::String:
      return "string";
    case ArgType::Number:
      return "number";
    case ArgType::Integer:
      return "integer";
    case ArgType::Boolean:
      return "boolean";
    case ArgType::Any:
      break;
  }
  return "value";
}

std::string_view article(ArgType type) { return type == ArgType::Integer ? "an" : "a"; }

bool hasType(const Json& value, ArgType type) {
  switch (type) {
    case ArgType::String:
      return value.is_string();
    case ArgType::Number:
      return value.is_number();
    case ArgType::Integer:
      return value.is_number_integer();
    case ArgType::Boolean:
      return value.is_boolean();
    case ArgType::Any:
      break;
  }
  return true;
}

std::string lowered(std::string_view text) {
  std::string out(text);
  std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

}  // namespace

std::string originOf(std::string_view uri) {
  const auto schemeEnd = uri.find("://");
  if (schemeEnd == std::string_view::npos || schemeEnd == 0) return {};
  const auto authorityStart = schemeEnd + 3;
  const auto authorityEnd = uri.find_first_of("/?#", authorityStart);
  auto authority = uri.substr(authorityStart, authorityEnd - authorityStart);
  if (authority.empty() || authority.find('@') != std::string_view::npos) return {};
  return lowered(uri.substr(0, schemeEnd)) + "://" + lowered(authority);
}

std::expected<void, std::string> validateArguments(const OperationSpec& operation,
                                                   const Json& args) {
  if (!args.is_object()) {
    return std::unexpected(std::string(operation.name) + ": arguments must be a JSON object");
  }
  for (const auto& spec : operation.args) {
    const auto it = args.find(spec.name);
    if (it == args.end()) {
      if (spec.required) {
        return std::unexpected(std::string(operation.name) + ": missing required argument " +
                               std::string(spec.name));
      }
      continue;
    }
    if (it->is_null() && spec.nullable) continue;
    if (!hasType(*it, spec.type)) {
      return std::unexpected(std::string(operation.name) + ": argument " + std::string(spec.name) +
                             " must be " + std::string(article(spec.type)) + " " +
                             std::string(typeName(spec.type)) + ", got " + it->type_name());
    }
  }
  return {};
}

Dispatcher::Dispatcher(std::string appOrigin) : appOrigin_(std::move(appOrigin)) {}

std::expected<void, std::string> Dispatcher::addHandler(std::string_view operation,
                                                        Handler handler) {
  if (!findOperation(operation)) {
    return std::unexpected("no such operation: " + std::string(operation));
  }
  if (!handlers_.emplace(std::string(operation), std::move(handler)).second) {
    return std::unexpected("operation " + std::string(operation) + " already has a handler");
  }
  return {};
}

CallResult Dispatcher::dispatch(const Caller& caller, std::string_view operation, Json args) {
  if (!caller.mainFrame || caller.origin != appOrigin_ || originOf(caller.pageUri) != appOrigin_) {
    return std::unexpected(std::string(operation) +
                           ": refused, calls are accepted only from the main frame of " +
                           appOrigin_);
  }
  const OperationSpec* spec = findOperation(operation);
  if (!spec) return std::unexpected("unknown operation: " + std::string(operation));
  if (!spec->allowed)
    return std::unexpected("operation " + std::string(operation) + " is not allowed");
  const auto handler = handlers_.find(operation);
  if (handler == handlers_.end()) {
    return std::unexpected("operation " + std::string(operation) + " is not available");
  }
  if (args.is_null()) args = Json::object();
  if (auto valid = validateArguments(*spec, args); !valid) return std::unexpected(valid.error());
  return handler->second(args);
}

std::string Dispatcher::handleMessage(const Caller& caller, std::string_view message) {
  Json parsed = Json::parse(message, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("op") ||
      !parsed["op"].is_string()) {
    return formatReply(std::unexpected(std::string("malformed bridge call")));
  }
  const std::string operation = parsed["op"].get<std::string>();
  Json args = parsed.contains("args") ? std::move(parsed["args"]) : Json::object();
  return formatReply(dispatch(caller, operation, std::move(args)));
}

std::string formatReply(const CallResult& result) {
  Json reply = result ? Json{{"ok", true}, {"value", *result}}
                      : Json{{"ok", false}, {"error", result.error()}};
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace sevaro::bridge
