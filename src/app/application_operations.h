#pragma once

#include <expected>
#include <string>

#include "app/platform.h"
#include "bridge/dispatcher.h"

namespace sevaro::app {

// The application's identity (app.version, app.identifier, app.bundleType) and
// process control (process.exit, process.restart).
std::expected<void, std::string> addApplicationOperations(bridge::Dispatcher& dispatcher,
                                                          Platform& platform);

}  // namespace sevaro::app
