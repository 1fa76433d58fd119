#pragma once

#include <expected>
#include <string>

#include "app/window.h"
#include "app/window_config.h"
#include "bridge/dispatcher.h"

namespace sevaro::app {

// The platform's own operations offered to the page: window, web view and
// application queries. They act on the main window.
std::expected<void, std::string> addPageServices(bridge::Dispatcher& dispatcher,
                                                 WindowFinder& windows, const WindowConfig& config);

}  // namespace sevaro::app
