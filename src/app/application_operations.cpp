/*
 * Registers the page's identity queries and process-control operations on the dispatcher in one
 * batch. The identity answers are strings captured at registration; the bundle type is read from
 * the platform's update backend at that moment. The two process operations act on the platform
 * passed in, which must outlive the dispatcher's handlers.
 */
#include "app/application_operations.h"

#include <cstdint>
#include <limits>

#include "app/identity.h"
#include "bridge/wire.h"

namespace sevaro::app {

namespace {

using bridge::CallResult;
using bridge::Json;
namespace op = bridge::op;

// The operation takes no arguments, and the string is moved into the handler, so every call
// returns the same text.
bridge::Operation answering(std::string_view name, std::string value) {
  return {name, {}, [value = std::move(value)](Json&) -> CallResult { return value; }};
}

}  // namespace

std::expected<void, std::string> addApplicationOperations(bridge::Dispatcher& dispatcher,
                                                          Platform& platform) {
  auto exit = [&platform](Json& args) -> CallResult {
    const auto code = args.value("code", std::int64_t{0});
    // An absent code counts as 0; a value outside int, such as 4294967296, is refused before any
    // exit is requested.
    if (code < std::numeric_limits<int>::min() || code > std::numeric_limits<int>::max()) {
      return std::unexpected("process.exit: argument code is out of range");
    }
    platform.requestExit(static_cast<int>(code));
    return nullptr;
  };
  auto restart = [&platform](Json&) -> CallResult {
    // Exit is requested only after the new copy has started; when the start fails, the error goes
    // to the page and this process keeps running.
    if (auto started = platform.restart(); !started) return std::unexpected(started.error());
    platform.requestExit(0);
    return nullptr;
  };
  return dispatcher.add({
      answering(op::kAppVersion, std::string(kVersion)),
      answering(op::kAppIdentifier, std::string(kIdentifier)),
      // The kind of package this copy was installed from, as the updater names it.
      answering(op::kAppBundleType, platform.updateBackend().target.bundleType),
      {op::kProcessExit, {{"code", bridge::ArgType::Integer, bridge::Need::Optional}}, exit},
      {op::kProcessRestart, {}, restart},
  });
}

}  // namespace sevaro::app
