#pragma once

// Environment creation as the documented loader makes it robust: a failed
// attempt is made once more, and the environment that comes back is asked for
// the interface it is used through before anyone uses it.

#include <functional>

#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

using EnvironmentCompleted = ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler;

// One attempt: calls the runtime's entry point with `handler`.
using StartEnvironment = std::function<HRESULT(EnvironmentCompleted* handler)>;

// Makes up to two attempts: a second when the first fails, at once or through
// its completion. `completed` hears the outcome of the last attempt, with an
// environment that answered QueryInterface for ICoreWebView2Environment (or
// the failure, and no environment). The result is that of starting the last
// attempt; on failure `completed` is never called.
HRESULT createEnvironmentWithRetry(StartEnvironment start, ComPtr<EnvironmentCompleted> completed);

}  // namespace sevaro::platform::windows::webview2
