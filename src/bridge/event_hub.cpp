#include "bridge/event_hub.h"

#include "app/window_config.h"

namespace sevaro::bridge {

EventHub::EventHub(Sink sink) : sink_(std::move(sink)) {}

std::expected<void, std::string> EventHub::addHandlers(Dispatcher& dispatcher) {
  const auto handlerId = [](const Json& value) { return value.get<std::int64_t>(); };
  auto listen = [this, handlerId](Json& args) -> CallResult {
    listeners_[args["event"].get<std::string>()].insert(handlerId(args["handler"]));
    return args["handler"];
  };
  auto unlisten = [this, handlerId](Json& args) -> CallResult {
    const auto it = listeners_.find(args["event"].get<std::string>());
    if (it != listeners_.end()) {
      it->second.erase(handlerId(args["eventId"]));
      if (it->second.empty()) listeners_.erase(it);
    }
    return nullptr;
  };
  auto emitEvent = [this](Json& args) -> CallResult {
    emit(args["event"].get<std::string>(), args.value("payload", Json()));
    return nullptr;
  };
  // The main window is the only target there is; events to other targets reach nobody.
  auto emitTo = [this](Json& args) -> CallResult {
    if (args["target"].get<std::string>() == app::kMainWindowLabel) {
      emit(args["event"].get<std::string>(), args.value("payload", Json()));
    }
    return nullptr;
  };
  for (auto& [name, handler] :
       std::initializer_list<std::pair<std::string_view, Handler>>{{"event.listen", listen},
                                                                   {"event.unlisten", unlisten},
                                                                   {"event.emit", emitEvent},
                                                                   {"event.emitTo", emitTo}}) {
    if (auto added = dispatcher.addHandler(name, handler); !added) return added;
  }
  return {};
}

void EventHub::emit(std::string_view event, const Json& payload) {
  if (!isListened(event)) return;
  sink_(Json{{"event", event}, {"payload", payload}}.dump(-1, ' ', false,
                                                          Json::error_handler_t::replace));
}

bool EventHub::isListened(std::string_view event) const { return listeners_.contains(event); }

void EventHub::reset() { listeners_.clear(); }

}  // namespace sevaro::bridge
