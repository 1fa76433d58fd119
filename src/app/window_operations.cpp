/*
 * Registers with the bridge dispatcher the operations the page can run on the main window. A table
 * of actions pairs each operation name with its argument rule and a callable; addWindowOperations
 * wraps each callable so the main window is looked up on every call and a missing window becomes
 * an error. Values fixed by the window configuration are registered as constants, and
 * apply_window_layout builds a LayoutRequest from its arguments. All operations go to the
 * dispatcher in a single add call, whose result is returned.
 */
#include "app/window_operations.h"

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/window_layout.h"
#include "bridge/wire.h"

namespace sevaro::app {

namespace {

using bridge::ArgType;
using bridge::CallResult;
using bridge::Json;
using bridge::Need;
namespace op = bridge::op;

// Sizes become {"width","height"} objects and positions become {"x","y"} objects.
Json toJson(LogicalSize size) { return {{"width", size.width}, {"height", size.height}}; }
Json toJson(LogicalPosition position) { return {{"x", position.x}, {"y", position.y}}; }

// The monitor is reported with its physical position and size along with its scale factor; no
// monitor becomes JSON null.
Json toJson(const std::optional<MonitorInfo>& monitor) {
  if (!monitor) return nullptr;
  return {{"name", monitor->name},
          {"position", {{"x", monitor->physicalX}, {"y", monitor->physicalY}}},
          {"size", {{"width", monitor->physicalWidth}, {"height", monitor->physicalHeight}}},
          {"scaleFactor", monitor->scaleFactor}};
}

// A successful window call that carries no value answers null.
CallResult fromWindowResult(const WindowResult& result) {
  if (!result) return std::unexpected(result.error());
  return nullptr;
}

// An argument that is missing or null becomes nullopt; any other value is read as a double.
std::optional<double> optionalNumber(const Json& args, const char* name) {
  const auto it = args.find(name);
  if (it == args.end() || it->is_null()) return std::nullopt;
  return it->get<double>();
}

// An operation on the main window.
struct WindowAction {
  // The name under which the operation is registered with the dispatcher.
  std::string_view name;
  // The argument rule registered with the operation; it lists each argument the callable reads,
  // with the type it is read as.
  bridge::ArgRule args;
  // Runs on the main window, which is found at the moment of the call.
  std::function<CallResult(Window&, const Json& args)> act;
};

// Builds a fresh list on each call, so the caller may move out of its entries.
std::vector<WindowAction> windowActions() {
  return {
      {op::kWindowShow, {}, [](Window& w, const Json&) { return fromWindowResult(w.show()); }},
      {op::kWindowHide, {}, [](Window& w, const Json&) { return fromWindowResult(w.hide()); }},
      {op::kWindowClose,
       {},
       [](Window& w, const Json&) { return fromWindowResult(w.requestClose()); }},
      {op::kWindowMinimize,
       {},
       [](Window& w, const Json&) { return fromWindowResult(w.minimize()); }},
      {op::kWindowToggleMaximize,
       {},
       [](Window& w, const Json&) {
         // The toggle chooses by the current state: a maximized window is unmaximized, and any
         // other window is maximized.
         return fromWindowResult(w.isMaximized() ? w.unmaximize() : w.maximize());
       }},
      {op::kWindowUnmaximize,
       {},
       [](Window& w, const Json&) { return fromWindowResult(w.unmaximize()); }},
      {op::kWindowCenter, {}, [](Window& w, const Json&) { return fromWindowResult(w.center()); }},
      {op::kWindowSetSize,
       {{"width", ArgType::Number}, {"height", ArgType::Number}},
       [](Window& w, const Json& args) {
         // Both numbers are passed together as one logical size.
         return fromWindowResult(
             w.setInnerSize({args["width"].get<double>(), args["height"].get<double>()}));
       }},
      {op::kWindowSetResizable,
       {{"value", ArgType::Boolean}},
       [](Window& w, const Json& args) {
         // The boolean decides whether the window can be resized.
         return fromWindowResult(w.setResizable(args["value"].get<bool>()));
       }},
      {op::kWindowStartDragging,
       {},
       [](Window& w, const Json&) { return fromWindowResult(w.startDragging()); }},
      {op::kWindowIsMaximized,
       {},
       [](Window& w, const Json&) -> CallResult { return w.isMaximized(); }},
      {op::kWindowIsMinimized,
       {},
       [](Window& w, const Json&) -> CallResult { return w.isMinimized(); }},
      {op::kWindowIsVisible,
       {},
       [](Window& w, const Json&) -> CallResult { return w.isVisible(); }},
      {op::kWindowIsFocused,
       {},
       [](Window& w, const Json&) -> CallResult { return w.isFocused(); }},
      {op::kWindowIsResizable,
       {},
       [](Window& w, const Json&) -> CallResult { return w.isResizable(); }},
      {op::kWindowInnerSize,
       {},
       [](Window& w, const Json&) -> CallResult { return toJson(w.innerSize()); }},
      {op::kWindowOuterSize,
       {},
       [](Window& w, const Json&) -> CallResult { return toJson(w.outerSize()); }},
      {op::kWindowInnerPosition,
       {},
       [](Window& w, const Json&) -> CallResult { return toJson(w.innerPosition()); }},
      {op::kWindowOuterPosition,
       {},
       [](Window& w, const Json&) -> CallResult { return toJson(w.outerPosition()); }},
      {op::kWindowScaleFactor,
       {},
       [](Window& w, const Json&) -> CallResult { return w.scaleFactor(); }},
      {op::kWindowTitle, {}, [](Window& w, const Json&) -> CallResult { return w.title(); }},
      {op::kWindowTheme,
       {},
       [](Window& w, const Json&) -> CallResult {
         // Any theme other than Dark is reported as "light".
         return w.theme() == Theme::Dark ? "dark" : "light";
       }},
      {op::kWindowCurrentMonitor,
       {},
       [](Window& w, const Json&) -> CallResult {
         auto monitor = w.currentMonitor();
         // A failed monitor lookup is an error, whereas having no monitor answers null through
         // toJson.
         if (!monitor) return std::unexpected(monitor.error());
         return toJson(*monitor);
       }},
      // The web view fills its window.
      {op::kWebviewSize,
       {},
       [](Window& w, const Json&) -> CallResult { return toJson(w.innerSize()); }},
  };
}

}  // namespace

std::expected<void, std::string> addWindowOperations(bridge::Dispatcher& dispatcher,
                                                     WindowFinder& windows,
                                                     const WindowConfig& config) {
  // Every operation is collected here first and then handed to the dispatcher in a single call.
  std::vector<bridge::Operation> operations;
  // The temporary list lives for the whole loop, so its names, rules and callables can be moved
  // out of it.
  for (auto& action : windowActions()) {
    operations.push_back({action.name, std::move(action.args),
                          [&windows, act = std::move(action.act)](Json& args) -> CallResult {
                            Window* window = windows.findWindow(kMainWindowLabel);
                            if (!window) {
                              // The error message names the label of the main window.
                              return std::unexpected("window " + std::string(kMainWindowLabel) +
                                                     " does not exist");
                            }
                            return act(*window, args);
                          }});
  }

  // Fixed by the window configuration: the host never changes these.
  const auto fact = [](std::string_view name, Json value) {
    return bridge::Operation{
        name, {}, [value = std::move(value)](Json&) -> CallResult { return value; }};
  };
  operations.push_back(fact(op::kWindowIsDecorated, config.decorations));
  operations.push_back(fact(op::kWindowIsMaximizable, config.maximizable));
  operations.push_back(fact(op::kWindowIsMinimizable, config.minimizable));
  operations.push_back(fact(op::kWindowIsClosable, config.closable));
  // The window list and the web view list both name only the configured label.
  operations.push_back(fact(op::kWindowList, Json::array({config.label})));
  operations.push_back(fact(
      op::kWebviewList, Json::array({{{"label", config.label}, {"windowLabel", config.label}}})));
  // The web view fills its window, so it always sits at 0,0.
  operations.push_back(fact(op::kWebviewPosition, toJson(LogicalPosition{0, 0})));

  // The two maxima may be absent or null; all other arguments are numbers.
  operations.push_back({op::kApplyWindowLayout,
                        {
                            {"width", ArgType::Number},
                            {"height", ArgType::Number},
                            {"minWidth", ArgType::Number},
                            {"minHeight", ArgType::Number},
                            {"maxWidth", ArgType::Number, Need::OptionalOrNull},
                            {"maxHeight", ArgType::Number, Need::OptionalOrNull},
                        },
                        [&windows](Json& args) -> CallResult {
                          // The four required numbers are read as doubles, and the maxima become
                          // nullopt when absent or null.
                          const LayoutRequest request{
                              .width = args["width"].get<double>(),
                              .height = args["height"].get<double>(),
                              .minWidth = args["minWidth"].get<double>(),
                              .minHeight = args["minHeight"].get<double>(),
                              .maxWidth = optionalNumber(args, "maxWidth"),
                              .maxHeight = optionalNumber(args, "maxHeight"),
                          };
                          // An error from applyWindowLayout is passed through unchanged; success
                          // answers null.
                          return fromWindowResult(applyWindowLayout(windows, request));
                        }});
  // The dispatcher's result decides whether the registration succeeded.
  return dispatcher.add(std::move(operations));
}

}  // namespace sevaro::app
