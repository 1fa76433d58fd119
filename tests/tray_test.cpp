/*
 * Tests IconBehaviour, the tray icon's reactions to pointer events and menu items, against a fake
 * main window that records each step asked of it. The icon gets the window through a provider that
 * may return null, and it reports quitting through a callback. revealMainWindow is the show,
 * unminimize and focus sequence shared by left clicks and the show item. Cases are table driven:
 * each starts from a stated window state and checks the exact steps asked and the visibility
 * afterwards.
 */
#include "tray/tray.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace sevaro::tray {
namespace {

// A main window that records the steps asked of it and fails those in `failures`.
class FakeMainWindow : public MainWindow {
 public:
  std::vector<std::string> calls;
  // Step name mapped to the error text that step returns instead of changing state.
  std::map<std::string, std::string> failures;
  bool visible = false;
  bool minimized = false;
  bool focused = false;
  // When set, isVisible reports a failure instead of a state.
  bool visibilityUnknown = false;

  std::expected<bool, std::string> isVisible() override {
    if (visibilityUnknown) return std::unexpected(std::string("no answer"));
    return visible;  // a minimised window still counts as visible
  }
  StepResult show() override {
    return step("show", [&] { visible = true; });
  }
  StepResult hide() override {
    return step("hide", [&] {
      visible = false;
      focused = false;
    });
  }
  StepResult unminimize() override {
    return step("unminimize", [&] { minimized = false; });
  }
  StepResult focus() override {
    return step("focus", [&] { focused = true; });
  }

 private:
  template <typename Apply>
  StepResult step(const std::string& name, Apply apply) {
    // The name is recorded before any failure is returned, so calls lists every step tried, failed
    // or not.
    calls.push_back(name);
    if (failures.contains(name)) return std::unexpected(failures[name]);
    apply();
    return {};
  }
};

struct IconWithWindow {
  FakeMainWindow window;
  bool windowExists = true;
  int quits = 0;
  // windowExists decides on each call whether the provider returns the window or null; quits
  // counts calls of the quit callback.
  IconBehaviour icon{[this]() -> MainWindow* { return windowExists ? &window : nullptr; },
                     [this] { ++quits; }};
};

using Steps = std::vector<std::string>;
// The full reveal sequence, in the order revealMainWindow asks for it.
const Steps kReveal{"show", "unminimize", "focus"};

TEST(TrayIcon, ClickRulesByWindowState) {
  struct Case {
    const char* name;
    PointerEvent event;
    bool visible;
    bool minimized;
    bool visibilityUnknown;
    Steps steps;
    bool visibleAfter;
  } cases[] = {
      {"left click on a visible window hides it",
       PointerEvent::LeftRelease,
       true,
       false,
       false,
       {"hide"},
       false},
      {"left click on a minimised window hides it",
       PointerEvent::LeftRelease,
       true,
       true,
       false,
       {"hide"},
       false},
      {"left click on a hidden window reveals it", PointerEvent::LeftRelease, false, false, false,
       kReveal, true},
      {"a visibility that cannot be told reveals", PointerEvent::LeftRelease, true, false, true,
       kReveal, true},
      {"the press of a left click does nothing",
       PointerEvent::LeftPress,
       true,
       false,
       false,
       {},
       true},
      {"right click opens the menu only", PointerEvent::RightRelease, true, false, false, {}, true},
      {"right press", PointerEvent::RightPress, false, false, false, {}, false},
      {"middle click", PointerEvent::MiddleRelease, false, false, false, {}, false},
      {"middle press", PointerEvent::MiddlePress, false, false, false, {}, false},
      {"double click", PointerEvent::DoubleClick, false, false, false, {}, false},
      {"pointer enters", PointerEvent::Enter, false, false, false, {}, false},
      {"pointer moves", PointerEvent::Move, false, false, false, {}, false},
      {"pointer leaves", PointerEvent::Leave, true, false, false, {}, true},
  };
  // Only the release of a left click acts. It hides a window that reports visible, minimised or
  // not, and it reveals one that is hidden or whose visibility cannot be read. Every other event,
  // the right release included, asks nothing of the window, and none quits.
  for (const auto& c : cases) {
    IconWithWindow s;
    s.window.visible = c.visible;
    s.window.minimized = c.minimized;
    s.window.visibilityUnknown = c.visibilityUnknown;
    s.icon.onPointer(c.event);
    EXPECT_EQ(s.window.calls, c.steps) << c.name;
    EXPECT_EQ(s.window.visible, c.visibleAfter) << c.name;
    EXPECT_EQ(s.quits, 0) << c.name;
  }
}

TEST(TrayIcon, TwoLeftClicksOnAMinimisedWindowHideItThenRestoreAndFocusIt) {
  IconWithWindow s;
  s.window.visible = true;
  s.window.minimized = true;
  // The first click hides the minimised window. The second finds it hidden and reveals it, which
  // also undoes the minimising and gives it focus.
  s.icon.onPointer(PointerEvent::LeftRelease);
  EXPECT_FALSE(s.window.visible);
  s.icon.onPointer(PointerEvent::LeftRelease);
  EXPECT_TRUE(s.window.visible);
  EXPECT_FALSE(s.window.minimized);
  EXPECT_TRUE(s.window.focused);
}

TEST(TrayIcon, MenuRulesByItem) {
  struct Case {
    const char* name;
    std::string_view id;
    bool visible;
    bool minimized;
    Steps steps;
    int quits;
  } cases[] = {
      {"show on a visible window", "show", true, false, kReveal, 0},
      {"show on a minimised window", "show", true, true, kReveal, 0},
      {"show on a hidden window", "show", false, false, kReveal, 0},
      {"quit while visible", "quit", true, false, {}, 1},
      {"quit while hidden", "quit", false, false, {}, 1},
      {"an unknown item", "restart", false, false, {}, 0},
      {"an empty id", "", false, false, {}, 0},
  };
  // The show item reveals the window whatever its state. Quit only calls the quit callback and
  // leaves the window alone. Unknown or empty ids are ignored.
  for (const auto& c : cases) {
    IconWithWindow s;
    s.window.visible = c.visible;
    s.window.minimized = c.minimized;
    s.icon.onMenuItem(c.id);
    EXPECT_EQ(s.window.calls, c.steps) << c.name;
    EXPECT_EQ(s.quits, c.quits) << c.name;
    if (c.steps == kReveal) {
      EXPECT_TRUE(s.window.visible && !s.window.minimized && s.window.focused) << c.name;
    }
  }
}

TEST(TrayIcon, WithoutAMainWindowNothingHappensButQuit) {
  IconWithWindow s;
  // With the provider returning null, clicks and the show item do nothing and revealMainWindow
  // accepts null. Quit still works, since it needs no window.
  s.windowExists = false;
  s.icon.onPointer(PointerEvent::LeftRelease);
  s.icon.onMenuItem("show");
  revealMainWindow(nullptr);
  EXPECT_EQ(s.quits, 0);
  s.icon.onMenuItem("quit");
  EXPECT_EQ(s.quits, 1);
}

TEST(TrayIcon, RevealTriesEveryStepWhateverFails) {
  // Each run fails one step and checks that the steps after it are still asked.
  for (const char* failing : {"show", "unminimize", "focus"}) {
    FakeMainWindow window;
    window.minimized = true;
    window.failures[failing] = "refused";
    revealMainWindow(&window);
    EXPECT_EQ(window.calls, kReveal) << failing;
  }
  IconWithWindow s;
  s.window.visible = true;
  s.window.failures["hide"] = "refused";
  s.icon.onPointer(PointerEvent::LeftRelease);  // the failure is ignored, nothing else is tried
  EXPECT_EQ(s.window.calls, Steps{"hide"});
}

TEST(TrayIcon, MenuAndTooltipAsShown) {
  // Pins the menu to exactly two items with these ids and texts, and pins the default tooltip.
  ASSERT_EQ(kMenu.size(), 2u);
  EXPECT_EQ(kMenu[0].id, "show");
  EXPECT_EQ(kMenu[0].text, "显示主界面");
  EXPECT_EQ(kMenu[1].id, "quit");
  EXPECT_EQ(kMenu[1].text, "退出");
  EXPECT_EQ(IconConfig{}.tooltip, "点餐管理系统");
}

}  // namespace
}  // namespace sevaro::tray
