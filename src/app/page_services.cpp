/*
 * Offers the page the main window's operations and fixed facts about it. Each window action is
 * wrapped in a handler that looks up the main window by label at call time. The handlers can
 * therefore be registered before the window exists, and they answer with an error while it is
 * absent. The facts are JSON values built once from the window configuration and the identity
 * constants, then returned unchanged on every call. Registration stops at the first failed
 * addHandler.
 */
#include "app/page_services.h"

#include <utility>
#include <vector>

#include "app/identity.h"

namespace sevaro::app {

namespace {

using bridge::CallResult;
using bridge::Json;

// Logical sizes and positions go out as plain objects, for example {"width": 900, "height": 580}.
Json toJson(LogicalSize size) { return {{"width", size.width}, {"height", size.height}}; }
Json toJson(LogicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }

// A missing monitor becomes JSON null; otherwise position and size are in physical pixels, as
// MonitorInfo holds them, with the scale factor beside them.
Json toJson(const std::optional<MonitorInfo>& monitor) {
  if (!monitor) return nullptr;
  return {{"name", monitor->name},
          {"position", {{"x", monitor->physicalX}, {"y", monitor->physicalY}}},
          {"size", {{"width", monitor->physicalWidth}, {"height", monitor->physicalHeight}}},
          {"scaleFactor", monitor->scaleFactor}};
}

// A successful window step answers JSON null, and a failure passes its text to the page unchanged.
CallResult fromWindowResult(WindowResult result) {
  if (!result) return std::unexpected(result.error());
  return nullptr;
}

using WindowAction = std::function<CallResult(Window&, Json&)>;

}  // namespace

std::expected<void, std::string> addPageServices(bridge::Dispatcher& dispatcher,
                                                 WindowFinder& windows,
                                                 const WindowConfig& config) {
  const std::vector<std::pair<std::string_view, WindowAction>> windowActions{
      {"window.show", [](Window& w, Json&) { return fromWindowResult(w.show()); }},
      {"window.hide", [](Window& w, Json&) { return fromWindowResult(w.hide()); }},
      {"window.close", [](Window& w, Json&) { return fromWindowResult(w.requestClose()); }},
      {"window.minimize", [](Window& w, Json&) { return fromWindowResult(w.minimize()); }},
      {"window.toggleMaximize",
       [](Window& w, Json&) {
         // The choice follows the current state: a maximized window is restored and any other is
         // maximized.
         return fromWindowResult(w.isMaximized() ? w.unmaximize() : w.maximize());
       }},
      {"window.unmaximize", [](Window& w, Json&) { return fromWindowResult(w.unmaximize()); }},
      {"window.center", [](Window& w, Json&) { return fromWindowResult(w.center()); }},
      {"window.setSize",
       [](Window& w, Json& args) {
         // Width and height are taken as logical units, as LogicalSize holds them.
         return fromWindowResult(
             w.setInnerSize({args["width"].get<double>(), args["height"].get<double>()}));
       }},
      {"window.setResizable",
       [](Window& w, Json& args) {
         return fromWindowResult(w.setResizable(args["value"].get<bool>()));
       }},
      {"window.startDragging",
       [](Window& w, Json&) { return fromWindowResult(w.startDragging()); }},
      {"window.isMaximized", [](Window& w, Json&) -> CallResult { return w.isMaximized(); }},
      {"window.isMinimized", [](Window& w, Json&) -> CallResult { return w.isMinimized(); }},
      {"window.isVisible", [](Window& w, Json&) -> CallResult { return w.isVisible(); }},
      {"window.isFocused", [](Window& w, Json&) -> CallResult { return w.isFocused(); }},
      {"window.isResizable", [](Window& w, Json&) -> CallResult { return w.isResizable(); }},
      {"window.innerSize", [](Window& w, Json&) -> CallResult { return toJson(w.innerSize()); }},
      {"window.outerSize", [](Window& w, Json&) -> CallResult { return toJson(w.outerSize()); }},
      {"window.innerPosition",
       [](Window& w, Json&) -> CallResult { return toJson(w.innerPosition()); }},
      {"window.outerPosition",
       [](Window& w, Json&) -> CallResult { return toJson(w.outerPosition()); }},
      {"window.scaleFactor", [](Window& w, Json&) -> CallResult { return w.scaleFactor(); }},
      {"window.title", [](Window& w, Json&) -> CallResult { return w.title(); }},
      {"window.theme",
       [](Window& w, Json&) -> CallResult { return w.theme() == Theme::Dark ? "dark" : "light"; }},
      {"window.currentMonitor",
       [](Window& w, Json&) -> CallResult {
         // A failed query passes its error on, and a window with no monitor answers null through
         // toJson.
         auto monitor = w.currentMonitor();
         if (!monitor) return std::unexpected(monitor.error());
         return toJson(*monitor);
       }},
      {"webview.size", [](Window& w, Json&) -> CallResult { return toJson(w.innerSize()); }},
  };
  for (const auto& [name, action] : windowActions) {
    // The action is copied into each handler, while the finder is held by reference and must
    // outlive the dispatcher.
    auto handler = [&windows, action](Json& args) -> CallResult {
      // For example, a call made before the main window exists fails with "window main does not
      // exist".
      Window* window = windows.findWindow(kMainWindowLabel);
      if (!window)
        return std::unexpected("window " + std::string(kMainWindowLabel) + " does not exist");
      return action(*window, args);
    };
    if (auto added = dispatcher.addHandler(name, handler); !added) return added;
  }

  // Fixed by the window configuration: the host never changes these.
  const std::vector<std::pair<std::string_view, Json>> facts{
      {"window.isDecorated", config.decorations},
      {"window.isMaximizable", config.maximizable},
      {"window.isMinimizable", config.minimizable},
      {"window.isClosable", config.closable},
      {"window.list", Json::array({config.label})},
      {"webview.list",
       Json::array({{{"label", config.label}, {"windowLabel", config.label}}})},
      {"webview.position", toJson(LogicalPosition{0, 0})},  // the web view fills its window
      {"app.version", kVersion},
      {"app.identifier", kIdentifier},
      {"app.bundleType", kBundleType},
  };
  // Each value is copied into its own handler, which ignores the arguments and returns that value
  // on every call.
  for (const auto& [name, value] : facts) {
    if (auto added = dispatcher.addHandler(name, [value](Json&) -> CallResult { return value; });
        !added) {
      return added;
    }
  }
  return {};
}

}  // namespace sevaro::app
