#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "bridge/json.h"
#include "bridge/operations.h"

namespace sevaro::bridge {

// Who made a call, as the transport saw it.
struct Caller {
  std::string pageUri;  // the URI of the web view's main frame
  std::string origin;   // the origin of the calling document
  bool mainFrame = false;
};

// The result of a call: a JSON value, or a rejection text.
using CallResult = std::expected<Json, std::string>;
using Handler = std::function<CallResult(Json& args)>;

// Checks each call against the operation table and runs its handler.
class Dispatcher {
 public:
  // `appOrigin` is the only origin whose main frame may call, e.g. "sevaro://app".
  explicit Dispatcher(std::string appOrigin);

  // Fails when the operation is not in the table or already has a handler.
  std::expected<void, std::string> addHandler(std::string_view operation, Handler handler);

  // Caller check, then: unknown operation, not allowed, no handler ("not
  // available"), arguments; each rejection names the operation (and the argument).
  CallResult dispatch(const Caller& caller, std::string_view operation, Json args);

  // A raw message {"op": name, "args": {...}} from `caller`, answered with the reply text.
  std::string handleMessage(const Caller& caller, std::string_view message);

 private:
  std::string appOrigin_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Argument check of one call against its specification.
std::expected<void, std::string> validateArguments(const OperationSpec& operation,
                                                   const Json& args);

// Reply wire form: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string formatReply(const CallResult& result);

// "scheme://host[:port]" of a URI, lower-cased scheme and host; empty when it has none.
std::string originOf(std::string_view uri);

}  // namespace sevaro::bridge
