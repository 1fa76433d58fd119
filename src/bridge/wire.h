#pragma once

// The bridge's wire names: what the page sends and receives. A module that
// offers an operation adds its name here and registers it with its handler
// (bridge/dispatcher.h); the page scripts in this folder use the same texts.

#include <string_view>

namespace sevaro::bridge::wire {

// A call: {"op": name, "args": {...}}. Its answer: {"ok": true, "value": result}
// or {"ok": false, "error": text}.
inline constexpr std::string_view kOperation = "op";
inline constexpr std::string_view kArguments = "args";
inline constexpr std::string_view kOk = "ok";
inline constexpr std::string_view kValue = "value";
inline constexpr std::string_view kError = "error";

// A host event: {"event": name, "payload": value}.
inline constexpr std::string_view kEvent = "event";
inline constexpr std::string_view kPayload = "payload";

}  // namespace sevaro::bridge::wire

// Operation names, grouped by the module that answers them.
namespace sevaro::bridge::op {

// credential
inline constexpr std::string_view kSaveToken = "save_token";
inline constexpr std::string_view kLoadToken = "load_token";
inline constexpr std::string_view kClearToken = "clear_token";

// app: the main window and its web view
inline constexpr std::string_view kApplyWindowLayout = "apply_window_layout";
inline constexpr std::string_view kWindowShow = "window.show";
inline constexpr std::string_view kWindowHide = "window.hide";
inline constexpr std::string_view kWindowClose = "window.close";
inline constexpr std::string_view kWindowMinimize = "window.minimize";
inline constexpr std::string_view kWindowToggleMaximize = "window.toggleMaximize";
inline constexpr std::string_view kWindowUnmaximize = "window.unmaximize";
inline constexpr std::string_view kWindowCenter = "window.center";
inline constexpr std::string_view kWindowSetSize = "window.setSize";
inline constexpr std::string_view kWindowSetResizable = "window.setResizable";
inline constexpr std::string_view kWindowStartDragging = "window.startDragging";
inline constexpr std::string_view kWindowIsMaximized = "window.isMaximized";
inline constexpr std::string_view kWindowIsMinimized = "window.isMinimized";
inline constexpr std::string_view kWindowIsVisible = "window.isVisible";
inline constexpr std::string_view kWindowIsFocused = "window.isFocused";
inline constexpr std::string_view kWindowIsResizable = "window.isResizable";
inline constexpr std::string_view kWindowIsDecorated = "window.isDecorated";
inline constexpr std::string_view kWindowIsMaximizable = "window.isMaximizable";
inline constexpr std::string_view kWindowIsMinimizable = "window.isMinimizable";
inline constexpr std::string_view kWindowIsClosable = "window.isClosable";
inline constexpr std::string_view kWindowInnerSize = "window.innerSize";
inline constexpr std::string_view kWindowOuterSize = "window.outerSize";
inline constexpr std::string_view kWindowInnerPosition = "window.innerPosition";
inline constexpr std::string_view kWindowOuterPosition = "window.outerPosition";
inline constexpr std::string_view kWindowScaleFactor = "window.scaleFactor";
inline constexpr std::string_view kWindowTitle = "window.title";
inline constexpr std::string_view kWindowTheme = "window.theme";
inline constexpr std::string_view kWindowCurrentMonitor = "window.currentMonitor";
inline constexpr std::string_view kWindowList = "window.list";
inline constexpr std::string_view kWebviewList = "webview.list";
inline constexpr std::string_view kWebviewPosition = "webview.position";
inline constexpr std::string_view kWebviewSize = "webview.size";

// app: identity and process
inline constexpr std::string_view kAppVersion = "app.version";
inline constexpr std::string_view kAppIdentifier = "app.identifier";
inline constexpr std::string_view kAppBundleType = "app.bundleType";
inline constexpr std::string_view kProcessExit = "process.exit";
inline constexpr std::string_view kProcessRestart = "process.restart";

// updater
inline constexpr std::string_view kUpdaterCheck = "updater.check";
inline constexpr std::string_view kUpdaterDownloadAndInstall = "updater.downloadAndInstall";
inline constexpr std::string_view kUpdaterCancel = "updater.cancel";
inline constexpr std::string_view kUpdaterClose = "updater.close";

// desktop: notifications, the save dialog and printing
inline constexpr std::string_view kNoticeShow = "notice.show";
inline constexpr std::string_view kFileSaveText = "file.saveText";
inline constexpr std::string_view kWebviewPrint = "webview.print";

// bridge: host events
inline constexpr std::string_view kEventListen = "event.listen";
inline constexpr std::string_view kEventUnlisten = "event.unlisten";
inline constexpr std::string_view kEventEmit = "event.emit";
inline constexpr std::string_view kEventEmitTo = "event.emitTo";

// Operations of the window and web-view platform that the page may not call:
// sizing goes through apply_window_layout, and no other window or web view is
// ever made. They are refused as not allowed and can never get a handler.
inline constexpr std::string_view kRefused[] = {
    "window.maximize",       "window.unminimize",     "window.setFocus",
    "window.setMinSize",     "window.setMaxSize",     "window.setPosition",
    "window.setDecorations", "window.setTitle",       "window.setFullscreen",
    "window.setAlwaysOnTop", "window.setSkipTaskbar", "window.setIgnoreCursorEvents",
    "window.setIcon",        "window.destroy",        "window.create",
    "webview.create",        "webview.navigate",      "webview.setPosition",
    "webview.setSize",       "webview.close",         "webview.clearAllBrowsingData",
};

}  // namespace sevaro::bridge::op

// Host events sent to the page.
namespace sevaro::bridge::event {

inline constexpr std::string_view kWindowResized = "window:resized";
// The download of updater.downloadAndInstall: Started, Progress..., Finished.
inline constexpr std::string_view kUpdaterDownload = "updater:download";
// A click on a notice of notice.show: {"key": its key}.
inline constexpr std::string_view kNoticeActivated = "notice:activated";

}  // namespace sevaro::bridge::event
