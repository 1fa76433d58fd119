#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "bridge/json.h"

namespace sevaro::bridge {

// Host-to-page events. The page registers listeners by event name and handler id;
// an event is sent to the page only while it has a listener for it. Used on the
// event-loop thread.
class EventHub {
 public:
  // Delivers one event to the page: {"event": name, "payload": value} as text.
  using Sink = std::function<void(const std::string& message)>;

  // `pageTarget` is the label under which the page can be named as an event's
  // target; events emitted to any other target reach nobody.
  EventHub(std::string pageTarget, Sink sink);

  // event.listen, event.unlisten, event.emit and event.emitTo.
  std::expected<void, std::string> addOperations(Dispatcher& dispatcher);

  void emit(std::string_view event, const Json& payload);
  bool isListened(std::string_view event) const;
  // A new document has no listeners.
  void reset();

 private:
  std::string pageTarget_;
  Sink sink_;
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners_;
};

}  // namespace sevaro::bridge
