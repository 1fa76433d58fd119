#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "bridge/json.h"

namespace sevaro::bridge {

// Host-to-page events. The page registers listeners by event name and handler id;
// an event is sent to the page only while it has a listener for it.
class EventHub {
 public:
  // Delivers one event to the page: {"event": name, "payload": value} as text.
  using Sink = std::function<void(const std::string& message)>;

  explicit EventHub(Sink sink);

  // Handlers of event.listen, event.unlisten, event.emit and event.emitTo.
  std::expected<void, std::string> addHandlers(Dispatcher& dispatcher);

  void emit(std::string_view event, const Json& payload);
  bool isListened(std::string_view event) const;
  // A new document has no listeners.
  void reset();

 private:
  Sink sink_;
  std::map<std::string, std::set<std::int64_t>, std::less<>> listeners_;
};

}  // namespace sevaro::bridge
