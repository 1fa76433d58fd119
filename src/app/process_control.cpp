/*
 * A start-up component that registers process.exit and process.restart on the dispatcher during
 * initialisation. Both act on the platform it holds by reference.
 */
#include "app/process_control.h"

#include <limits>

namespace sevaro::app {

ProcessControl::ProcessControl(Platform& platform) : platform_(platform) {}

std::expected<void, std::string> ProcessControl::initialize(bridge::Dispatcher& dispatcher) {
  auto exit = [this](bridge::Json& args) -> bridge::CallResult {
    const auto code = args.value("code", std::int64_t{0});
    // An absent code exits with 0, and codes outside int are refused.
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
      return std::unexpected("process.exit: argument code is out of range");
    }
    platform_.requestExit(static_cast<int>(code));
    return nullptr;
  };
  auto restart = [this](bridge::Json&) -> bridge::CallResult {
    if (auto started = platform_.restart(); !started) return std::unexpected(started.error());
    platform_.requestExit(0);
    return nullptr;
  };
  // If process.exit cannot be added, process.restart is not tried.
  if (auto added = dispatcher.addHandler("process.exit", exit); !added) return added;
  return dispatcher.addHandler("process.restart", restart);
}

}  // namespace sevaro::app
