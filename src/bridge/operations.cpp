/*
 * A fixed table of every operation name the host knows, recording whether the page may call it and
 * which arguments it takes. Each row pairs a name, an allowed flag and a span over a constexpr
 * ArgSpec array whose fields are name, type, required and nullable, in that order. operationTable
 * exposes the whole array in declaration order, and findOperation looks one name up in it. Both
 * return views into static storage that lives for the whole program.
 */
#include "bridge/operations.h"

namespace sevaro::bridge {

namespace {

// Empty span shared by every row that takes no arguments, including every refused row.
constexpr std::span<const ArgSpec> none{};

// Each ArgSpec reads {name, type, required, nullable}; here one required string that may not be
// null.
constexpr ArgSpec kSaveToken[] = {{"token", ArgType::String, true, false}};
// The four base dimensions must be present as numbers; maxWidth and maxHeight may be left out or
// sent as null.
constexpr ArgSpec kApplyWindowLayout[] = {
    {"width", ArgType::Number, true, false},    {"height", ArgType::Number, true, false},
    {"minWidth", ArgType::Number, true, false}, {"minHeight", ArgType::Number, true, false},
    {"maxWidth", ArgType::Number, false, true}, {"maxHeight", ArgType::Number, false, true},
};
constexpr ArgSpec kSetSize[] = {{"width", ArgType::Number, true, false},
                                {"height", ArgType::Number, true, false}};
constexpr ArgSpec kSetResizable[] = {{"value", ArgType::Boolean, true, false}};
constexpr ArgSpec kListen[] = {{"event", ArgType::String, true, false},
                               {"handler", ArgType::Integer, true, false}};
constexpr ArgSpec kUnlisten[] = {{"event", ArgType::String, true, false},
                                 {"eventId", ArgType::Integer, true, false}};
constexpr ArgSpec kEmit[] = {{"event", ArgType::String, true, false},
                             {"payload", ArgType::Any, false, true}};
constexpr ArgSpec kEmitTo[] = {{"target", ArgType::String, true, false},
                               {"event", ArgType::String, true, false},
                               {"payload", ArgType::Any, false, true}};
// code may be left out, but when present it must be an integer; null is not accepted.
constexpr ArgSpec kExit[] = {{"code", ArgType::Integer, false, false}};

// Named flags so each row reads as allowed or refused rather than as a bare true or false.
constexpr bool allowed = true;
constexpr bool refused = false;

// The refused rows at the end hold the same 21 names as op::kRefused in bridge/wire.h, each with
// no arguments.
constexpr OperationSpec kOperations[] = {
    // The host's own commands.
    {"save_token", allowed, kSaveToken},
    {"load_token", allowed, none},
    {"clear_token", allowed, none},
    {"apply_window_layout", allowed, kApplyWindowLayout},

    // Window: actions and queries on the main window.
    {"window.show", allowed, none},
    {"window.hide", allowed, none},
    {"window.close", allowed, none},
    {"window.minimize", allowed, none},
    {"window.toggleMaximize", allowed, none},
    {"window.unmaximize", allowed, none},
    {"window.center", allowed, none},
    {"window.setSize", allowed, kSetSize},
    {"window.setResizable", allowed, kSetResizable},
    {"window.startDragging", allowed, none},
    {"window.innerPosition", allowed, none},
    {"window.outerPosition", allowed, none},
    {"window.innerSize", allowed, none},
    {"window.outerSize", allowed, none},
    {"window.scaleFactor", allowed, none},
    {"window.currentMonitor", allowed, none},
    {"window.primaryMonitor", allowed, none},
    {"window.availableMonitors", allowed, none},
    {"window.monitorFromPoint", allowed, none},
    {"window.cursorPosition", allowed, none},
    {"window.list", allowed, none},
    {"window.title", allowed, none},
    {"window.theme", allowed, none},
    {"window.isMaximized", allowed, none},
    {"window.isMinimized", allowed, none},
    {"window.isFullscreen", allowed, none},
    {"window.isFocused", allowed, none},
    {"window.isDecorated", allowed, none},
    {"window.isResizable", allowed, none},
    {"window.isMaximizable", allowed, none},
    {"window.isMinimizable", allowed, none},
    {"window.isClosable", allowed, none},
    {"window.isVisible", allowed, none},
    {"window.isEnabled", allowed, none},
    {"window.isAlwaysOnTop", allowed, none},

    // Web view.
    {"webview.list", allowed, none},
    {"webview.position", allowed, none},
    {"webview.size", allowed, none},
    {"webview.toggleDevtools", allowed, none},

    // Events.
    {"event.listen", allowed, kListen},
    {"event.unlisten", allowed, kUnlisten},
    {"event.emit", allowed, kEmit},
    {"event.emitTo", allowed, kEmitTo},

    // Application.
    {"app.version", allowed, none},
    {"app.identifier", allowed, none},
    {"app.bundleType", allowed, none},
    {"app.platformVersion", allowed, none},
    {"app.supportsMultipleWindows", allowed, none},
    {"app.registerListener", allowed, none},
    {"app.removeListener", allowed, none},

    // Updates.
    {"updater.check", allowed, none},
    {"updater.download", allowed, none},
    {"updater.install", allowed, none},
    {"updater.downloadAndInstall", allowed, none},

    // Process.
    {"process.exit", allowed, kExit},
    {"process.restart", allowed, none},

    // Offered by the platform but outside the page's permission set: sizing goes
    // through apply_window_layout, and no other window or web view is ever made.
    {"window.maximize", refused, none},
    {"window.unminimize", refused, none},
    {"window.setFocus", refused, none},
    {"window.setMinSize", refused, none},
    {"window.setMaxSize", refused, none},
    {"window.setPosition", refused, none},
    {"window.setDecorations", refused, none},
    {"window.setTitle", refused, none},
    {"window.setFullscreen", refused, none},
    {"window.setAlwaysOnTop", refused, none},
    {"window.setSkipTaskbar", refused, none},
    {"window.setIgnoreCursorEvents", refused, none},
    {"window.setIcon", refused, none},
    {"window.destroy", refused, none},
    {"window.create", refused, none},
    {"webview.create", refused, none},
    {"webview.navigate", refused, none},
    {"webview.setPosition", refused, none},
    {"webview.setSize", refused, none},
    {"webview.close", refused, none},
    {"webview.clearAllBrowsingData", refused, none},
};

}  // namespace

// The span covers the whole array, refused rows included, so a caller must test allowed itself.
std::span<const OperationSpec> operationTable() { return kOperations; }

// Linear scan that returns the first row whose name matches exactly and case-sensitively, or
// nullptr when none does.
const OperationSpec* findOperation(std::string_view name) {
  for (const auto& operation : kOperations) {
    if (operation.name == name) return &operation;
  }
  return nullptr;
}

}  // namespace sevaro::bridge
