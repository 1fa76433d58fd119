/*
 * Formats call results for the wire and carries one deferred answer per call back to the event
 * loop. Every Reply copy shares one Call through a shared_ptr. Call::answer lets only the first
 * result through, and the Call's destructor supplies a rejection when the last copy goes away
 * without an answer.
 */
#include "bridge/reply.h"

#include <atomic>

#include "bridge/wire.h"

namespace sevaro::bridge {

std::string formatReply(const CallResult& result) {
  const Json reply = result ? Json{{wire::kOk, true}, {wire::kValue, *result}}
                            : Json{{wire::kOk, false}, {wire::kError, result.error()}};
  // The replace handler substitutes invalid UTF-8 instead of letting dump throw.
  return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Reply::Call {
  std::string operation;
  Respond respond;
  PostToLoop post;
  std::atomic<bool> answered = false;

  void answer(const CallResult& result) {
    // exchange makes the check and the mark one atomic step, so two threads sending at once still
    // post only one answer.
    if (answered.exchange(true)) return;
    // The text is formatted on the sending thread and captured in the task. mutable lets respond
    // take it as a non-const reference, so the transport can wipe it.
    post([respond = respond, text = formatReply(result)]() mutable { respond(text); });
  }

  Call(std::string op, Respond r, PostToLoop p)
      : operation(std::move(op)), respond(std::move(r)), post(std::move(p)) {}
  Call(const Call&) = delete;
  Call& operator=(const Call&) = delete;
  // Runs when the last Reply copy is destroyed; if the call was already answered, the exchange
  // turns this into a no-op.
  ~Call() { answer(std::unexpected(operation + ": the host gave no answer")); }
};

Reply::Reply(std::string_view operation, Respond respond, PostToLoop post)
    : call_(std::make_shared<Call>(std::string(operation), std::move(respond), std::move(post))) {}

void Reply::send(CallResult result) const { call_->answer(result); }

}  // namespace sevaro::bridge
