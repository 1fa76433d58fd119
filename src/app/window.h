#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace sevaro::app {

struct LogicalSize {
  double width = 0;
  double height = 0;
  bool operator==(const LogicalSize&) const = default;
};

struct LogicalPosition {
  double x = 0;
  double y = 0;
  bool operator==(const LogicalPosition&) const = default;
};

struct MonitorInfo {
  std::string name;
  int physicalX = 0;
  int physicalY = 0;
  int physicalWidth = 0;
  int physicalHeight = 0;
  double scaleFactor = 1;
};

// Failure of a window operation: the text the page or the log gets.
using WindowResult = std::expected<void, std::string>;

enum class Theme { Light, Dark };

// One top-level window with a web view filling it. Every method runs on the
// event-loop thread.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string_view label() const = 0;

  virtual WindowResult show() = 0;
  virtual WindowResult hide() = 0;
  // Asks the window to close, as the window manager would; the close rule decides.
  virtual WindowResult requestClose() = 0;
  virtual WindowResult minimize() = 0;
  virtual WindowResult unminimize() = 0;
  virtual WindowResult maximize() = 0;
  virtual WindowResult unmaximize() = 0;
  virtual WindowResult focus() = 0;
  // Centres the window on the work area of the monitor it is on.
  virtual WindowResult center() = 0;
  virtual WindowResult setInnerSize(LogicalSize size) = 0;
  // std::nullopt removes the limit.
  virtual WindowResult setMinInnerSize(std::optional<LogicalSize> size) = 0;
  virtual WindowResult setMaxInnerSize(std::optional<LogicalSize> size) = 0;
  virtual WindowResult setResizable(bool resizable) = 0;
  // Starts moving the window with the pointer button that is held down.
  virtual WindowResult startDragging() = 0;

  virtual bool isVisible() const = 0;
  virtual bool isMaximized() const = 0;
  virtual bool isMinimized() const = 0;
  virtual bool isFocused() const = 0;
  virtual bool isResizable() const = 0;
  virtual LogicalSize innerSize() const = 0;
  virtual LogicalSize outerSize() const = 0;
  virtual LogicalPosition innerPosition() const = 0;
  virtual LogicalPosition outerPosition() const = 0;
  virtual double scaleFactor() const = 0;
  virtual std::string title() const = 0;
  virtual Theme theme() const = 0;
  // The monitor nearest to the window; std::nullopt when there is none.
  virtual std::expected<std::optional<MonitorInfo>, std::string> currentMonitor() const = 0;

  // Hands one host event (JSON text) to the page in the window's web view.
  virtual void deliverEvent(const std::string& message) = 0;
};

// Finds windows by label; the host has one, `main`.
class WindowFinder {
 public:
  virtual ~WindowFinder() = default;
  virtual Window* findWindow(std::string_view label) = 0;
};

// The lookup of a platform that holds one main window: `window` while its native
// window exists (`exists()`) and it carries `label`, otherwise nullptr.
template <class MainWindow>
Window* findMainWindow(MainWindow* window, std::string_view label) {
  return window && window->exists() && window->label() == label ? window : nullptr;
}

}  // namespace sevaro::app
