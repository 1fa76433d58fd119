/*
 * Keeps, per event name, the set of handler ids the page has registered, and sends an event
 * through the sink only while that set exists. addOperations registers four immediate operations
 * on a Dispatcher. Their handlers read arguments the dispatcher has already checked against the
 * rules built here, and they update or consult listeners_.
 */
#include "bridge/event_hub.h"

#include "bridge/wire.h"

namespace sevaro::bridge {

EventHub::EventHub(std::string pageTarget, Sink sink)
    : pageTarget_(std::move(pageTarget)), sink_(std::move(sink)) {}

std::expected<void, std::string> EventHub::addOperations(Dispatcher& dispatcher) {
  // get<std::string>() relies on the dispatcher having checked "event" as a string; payloadOf
  // yields JSON null when payload is absent.
  const auto eventOf = [](const Json& args) { return args["event"].get<std::string>(); };
  const auto payloadOf = [](const Json& args) { return args.value("payload", Json()); };

  // Registering the same id twice leaves a single entry in the set; the id is echoed back as the
  // call's value.
  auto listen = [this, eventOf](Json& args) -> CallResult {
    listeners_[eventOf(args)].insert(args["handler"].get<std::int64_t>());
    return args["handler"];
  };
  auto unlisten = [this, eventOf](Json& args) -> CallResult {
    const auto it = listeners_.find(eventOf(args));
    if (it != listeners_.end()) {
      it->second.erase(args["eventId"].get<std::int64_t>());
      // Erasing an emptied set removes the event name, so isListened turns false and emit stops
      // sending that event.
      if (it->second.empty()) listeners_.erase(it);
    }
    return nullptr;
  };
  auto emitEvent = [this, eventOf, payloadOf](Json& args) -> CallResult {
    emit(eventOf(args), payloadOf(args));
    return nullptr;
  };
  auto emitTo = [this, eventOf, payloadOf](Json& args) -> CallResult {
    // A target other than pageTarget_ is still answered with null, but nothing is sent.
    if (args["target"].get<std::string>() == pageTarget_) emit(eventOf(args), payloadOf(args));
    return nullptr;
  };

  const ArgSpec event{"event", ArgType::String};
  const ArgSpec payload{"payload", ArgType::Any, Need::OptionalOrNull};
  return dispatcher.add({
      {op::kEventListen, {event, {"handler", ArgType::Integer}}, listen},
      {op::kEventUnlisten, {event, {"eventId", ArgType::Integer}}, unlisten},
      {op::kEventEmit, {event, payload}, emitEvent},
      {op::kEventEmitTo, {{"target", ArgType::String}, event, payload}, emitTo},
  });
}

void EventHub::emit(std::string_view event, const Json& payload) {
  if (!isListened(event)) return;
  // The replace handler substitutes invalid UTF-8 instead of letting dump throw.
  sink_(Json{{wire::kEvent, event}, {wire::kPayload, payload}}.dump(
      -1, ' ', false, Json::error_handler_t::replace));
}

bool EventHub::isListened(std::string_view event) const { return listeners_.contains(event); }

void EventHub::reset() { listeners_.clear(); }

}  // namespace sevaro::bridge
