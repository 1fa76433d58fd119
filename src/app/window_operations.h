#pragma once

#include <expected>
#include <string>

#include "app/window.h"
#include "app/window_config.h"
#include "bridge/dispatcher.h"

namespace sevaro::app {

// The page's window operations, acting on the main window: apply_window_layout,
// the window.* actions and queries, and the web view's place in it.
std::expected<void, std::string> addWindowOperations(bridge::Dispatcher& dispatcher,
                                                     WindowFinder& windows,
                                                     const WindowConfig& config);

}  // namespace sevaro::app
