#pragma once

#include <expected>
#include <string>

#include "app/window.h"
#include "bridge/dispatcher.h"
#include "credential/token_store.h"

namespace sevaro::app {

// The host's own commands: save_token, load_token, clear_token, apply_window_layout.
std::expected<void, std::string> addHostCommands(bridge::Dispatcher& dispatcher,
                                                 credential::TokenStore& tokens,
                                                 WindowFinder& windows);

}  // namespace sevaro::app
