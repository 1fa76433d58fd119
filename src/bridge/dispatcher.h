#pragma once

#include <expected>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/arguments.h"
#include "bridge/json.h"
#include "bridge/reply.h"

namespace sevaro::bridge {

// Who made a call, as the transport saw it.
struct Caller {
  std::string pageUri;  // the URI of the web view's main frame
  std::string origin;   // the origin of the calling document
  bool mainFrame = false;
};

// Answers a call at once, on the event-loop thread.
using Handler = std::function<CallResult(Json& args)>;
// Starts a call on the event-loop thread and answers it later through `reply`,
// from any thread (for work that may wait on another process).
using AsyncHandler = std::function<void(Json args, Reply reply)>;

// An operation that answers at once.
struct Operation {
  std::string_view name;  // from bridge/wire.h
  ArgRule args;           // checked before the handler runs
  Handler answer;
};

// An operation that answers later.
struct AsyncOperation {
  std::string_view name;
  ArgRule args;
  AsyncHandler start;
};

// The operations the page may call. The module that owns an operation adds it
// with its argument rule and its handler; what is added is what the page is
// allowed, and nothing else answers.
class Dispatcher {
 public:
  // `appOrigin` is the only origin whose main frame may call, e.g. "sevaro://app";
  // `post` carries answers given later back to the event loop.
  Dispatcher(std::string appOrigin, PostToLoop post);

  // Stop at the first name that is taken or refused (bridge/wire.h).
  std::expected<void, std::string> add(std::vector<Operation> operations);
  std::expected<void, std::string> addAsync(std::vector<AsyncOperation> operations);

  // Answers one raw message {"op": name, "args": {...}} from `caller` through
  // `respond`, exactly once and on the event-loop thread: before this returns,
  // or later for an operation that answers later. Checks in order: the caller,
  // a known and allowed operation, its arguments; each rejection names the
  // operation (and the argument).
  void handleMessage(const Caller& caller, std::string_view message, const Respond& respond);

  bool answers(std::string_view operation) const;

 private:
  struct Entry {
    ArgRule args;
    Handler now;
    AsyncHandler later;
  };

  std::expected<void, std::string> addEntry(std::string_view name, Entry entry);
  std::expected<const Entry*, std::string> admit(const Caller& caller, std::string_view name,
                                                 const Json& args) const;

  std::string appOrigin_;
  PostToLoop post_;
  std::map<std::string, Entry, std::less<>> operations_;
};

// "scheme://host[:port]" of a URI, lower-cased scheme and host; empty when it has none.
std::string originOf(std::string_view uri);

}  // namespace sevaro::bridge
