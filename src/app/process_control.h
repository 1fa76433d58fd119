#pragma once

#include "app/component.h"
#include "app/platform.h"

namespace sevaro::app {

// Offers process.exit and process.restart to the page.
class ProcessControl : public Component {
 public:
  explicit ProcessControl(Platform& platform);
  std::string_view name() const override { return "process control"; }
  std::expected<void, std::string> initialize(bridge::Dispatcher& dispatcher) override;

 private:
  Platform& platform_;
};

}  // namespace sevaro::app
