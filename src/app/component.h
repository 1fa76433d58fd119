#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"

namespace sevaro::app {

// A start-up component: initialised in registration order while the application
// is built, before the event loop runs. It may offer operations to the page.
class Component {
 public:
  virtual ~Component() = default;
  virtual std::string_view name() const = 0;
  virtual std::expected<void, std::string> initialize(bridge::Dispatcher& dispatcher) = 0;
};

}  // namespace sevaro::app
