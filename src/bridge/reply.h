#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "bridge/json.h"

namespace sevaro::bridge {

// The result of a call: a JSON value, or a rejection text.
using CallResult = std::expected<Json, std::string>;

// Hands the text of one answer to the transport, on the event-loop thread. The
// transport wipes the text once it has passed it on: it may carry a secret.
using Respond = std::function<void(std::string& reply)>;

// Runs a task on the event-loop thread; callable from any thread. Tasks posted
// after the loop has ended never run.
using PostToLoop = std::function<void(std::function<void()> task)>;

// Reply wire form: {"ok":true,"value":...} or {"ok":false,"error":"..."}.
std::string formatReply(const CallResult& result);

// The answer to one call of an operation that answers later. Copies share one
// call: the first send() answers it and later ones are ignored. send() may run
// on any thread; the answer reaches the page on the event-loop thread. A call
// whose every copy is gone unanswered is rejected, so no page waits for ever.
class Reply {
 public:
  Reply(std::string_view operation, Respond respond, PostToLoop post);

  void send(CallResult result) const;

 private:
  struct Call;
  std::shared_ptr<Call> call_;
};

}  // namespace sevaro::bridge
