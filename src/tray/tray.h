#pragma once

#include <array>
#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace sevaro::tray {

inline constexpr std::string_view kTooltip = "点餐管理系统";
inline constexpr std::string_view kShowItemId = "show";
inline constexpr std::string_view kQuitItemId = "quit";

struct MenuItem {
  std::string_view id;
  std::string_view text;
};

// The icon's menu, in this order: both items enabled, plain text, no separator.
inline constexpr std::array<MenuItem, 2> kMenu{{
    {kShowItemId, "显示主界面"},
    {kQuitItemId, "退出"},
}};

// What the back end reports of the pointer on the icon. The menu opens on the
// right button alone and is the back end's business.
enum class PointerEvent {
  LeftPress,
  LeftRelease,
  RightPress,
  RightRelease,
  MiddlePress,
  MiddleRelease,
  DoubleClick,
  Enter,
  Move,
  Leave,
};

using StepResult = std::expected<void, std::string>;

// The main window as the icon acts on it.
class MainWindow {
 public:
  virtual ~MainWindow() = default;
  // Fails when the window cannot tell.
  virtual std::expected<bool, std::string> isVisible() = 0;
  virtual StepResult show() = 0;
  virtual StepResult hide() = 0;
  virtual StepResult unminimize() = 0;
  virtual StepResult focus() = 0;
};

// Shows, un-minimises and focuses `window`; each step is tried whatever the one
// before it did. Nothing happens when there is no window.
void revealMainWindow(MainWindow* window);

// The icon's events as the back end delivers them, on the event-loop thread.
class IconEvents {
 public:
  virtual ~IconEvents() = default;
  virtual void onPointer(PointerEvent event) = 0;
  virtual void onMenuItem(std::string_view id) = 0;
};

// The click and menu rules. `findMainWindow` returns null when there is no
// main window; `quit` ends the event loop with status 0.
class IconBehaviour : public IconEvents {
 public:
  IconBehaviour(std::function<MainWindow*()> findMainWindow, std::function<void()> quit);

  void onPointer(PointerEvent event) override;
  void onMenuItem(std::string_view id) override;

 private:
  std::function<MainWindow*()> findMainWindow_;
  std::function<void()> quit_;
};

// What a back end shows: the icon image is the default window icon.
struct IconConfig {
  std::string_view id;     // the application identifier
  std::string_view title;  // the product name
  std::string_view tooltip = kTooltip;
  std::span<const MenuItem> menu = kMenu;
};

}  // namespace sevaro::tray
