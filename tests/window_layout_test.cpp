/*
 * Tests window sizing. usableAreaOf turns a monitor into a logical area, planLayout fits a
 * LayoutRequest into that area, and applyWindowLayout drives a fake window through the planned
 * steps, stopping at the first step that fails. findMainWindow is checked on its own.
 */
#include "app/window_layout.h"

#include <gtest/gtest.h>

#include "fakes/fake_window.h"

namespace sevaro::app {
namespace {

using testing::FakeWindow;
using testing::FakeWindowFinder;

MonitorInfo monitorOf(int width, int height, double scale) {
  return {.name = "test", .physicalWidth = width, .physicalHeight = height, .scaleFactor = scale};
}

// The fields are the wanted width and height, then the minimum, then the maximum, as the
// planLayout cases below show; the sign-in request fixes all three to one size, and the desk
// request has no maximum.
const LayoutRequest kSignIn{900, 580, 900, 580, 900, 580};
const LayoutRequest kDesk{1200, 800, 1200, 680, std::nullopt, std::nullopt};

// The expected areas match the physical size divided by the scale, less 16 in width and 72 in
// height: 1920 x 1080 at 1.25 gives 1536 x 864, then 1520 x 792.
TEST(UsableArea, IsTheLogicalMonitorLessMarginsWithAFloor) {
  struct Case {
    std::optional<MonitorInfo> monitor;
    UsableArea expected;
  } cases[] = {
      {monitorOf(1920, 1080, 1.25), {1520, 792}},
      {monitorOf(1366, 768, 1), {1350, 696}},
      {monitorOf(1024, 600, 1), {1008, 528}},
      {monitorOf(3840, 2160, 2), {1904, 1008}},
      {monitorOf(300, 200, 1), {320, 240}},  // never below 320 x 240
      {std::nullopt, {}},                    // no monitor: unbounded
  };
  for (const auto& c : cases) EXPECT_EQ(usableAreaOf(c.monitor), c.expected);
}

// Each expected plan is size, minimum, maximum. On 1366 x 768 the desk's wanted 1200 x 800 is cut
// to the area's height of 696, while its minimum of 1200 x 680 still fits and is kept.
TEST(PlanLayout, ClampsSizeAndLimitsToTheUsableArea) {
  struct Case {
    const char* name = nullptr;
    LayoutRequest request;
    UsableArea area;
    LayoutPlan expected;
  } cases[] = {
      {"sign-in on 1920x1080 @1.25",
       kSignIn,
       {1520, 792},
       {{900, 580}, {900, 580}, LogicalSize{900, 580}}},
      {"desk on 1920x1080 @1.25", kDesk, {1520, 792}, {{1200, 792}, {1200, 680}, std::nullopt}},
      {"desk on 1366x768", kDesk, {1350, 696}, {{1200, 696}, {1200, 680}, std::nullopt}},
      {"desk on 1024x600: minimum cut to the area",
       kDesk,
       {1008, 528},
       {{1008, 528}, {1008, 528}, std::nullopt}},
      {"one null maximum means no maximum",
       {900, 580, 900, 580, 900, std::nullopt},
       {1520, 792},
       {{900, 580}, {900, 580}, std::nullopt}},
      {"maximum cut to the area",
       {800, 600, 400, 300, 5000, 5000},
       {1520, 792},
       {{800, 600}, {400, 300}, LogicalSize{1520, 792}}},
      {"wanted below the minimum grows to it",
       {500, 300, 900, 580, std::nullopt, std::nullopt},
       {1520, 792},
       {{900, 580}, {900, 580}, std::nullopt}},
      {"no monitor: nothing is cut", kDesk, {}, {{1200, 800}, {1200, 680}, std::nullopt}},
  };
  for (const auto& c : cases) EXPECT_EQ(planLayout(c.request, c.area), c.expected) << c.name;
}

// The fake records each call by name, and the test pins their order: unmaximise, the limits, the
// size, the limits again, then centring. The expected size of 1200 x 792 is the desk request cut
// to this monitor's area.
TEST(ApplyWindowLayout, RunsTheStepsInOrderOnTheMainWindow) {
  FakeWindow window;
  window.maximized = true;
  window.monitor = monitorOf(1920, 1080, 1.25);
  FakeWindowFinder windows(&window);

  ASSERT_TRUE(applyWindowLayout(windows, kDesk));

  const std::vector<std::string> steps{"unmaximize",   "setMaxInnerSize", "setMinInnerSize",
                                       "setInnerSize", "setMinInnerSize", "setMaxInnerSize",
                                       "center"};
  EXPECT_EQ(window.calls, steps);
  EXPECT_FALSE(window.maximized);
  EXPECT_EQ(window.size, (LogicalSize{1200, 792}));
  EXPECT_EQ(window.minSize, (LogicalSize{1200, 680}));
  EXPECT_EQ(window.maxSize, std::nullopt);
}

TEST(ApplyWindowLayout, WithoutMainWindowFailsAndDoesNothing) {
  FakeWindowFinder windows(nullptr);
  auto result = applyWindowLayout(windows, kSignIn);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "主窗口不存在");
}

// A failed unmaximise and a failed monitor query are not returned as errors, and the layout still
// goes on.
TEST(ApplyWindowLayout, IgnoresUnmaximiseAndMonitorFailures) {
  FakeWindow window;
  window.failures["unmaximize"] = "cannot unmaximise";
  window.monitorError = "no monitor query";
  FakeWindowFinder windows(&window);

  ASSERT_TRUE(applyWindowLayout(windows, kDesk));
  EXPECT_EQ(window.size, (LogicalSize{1200, 800}));  // unbounded area
}

// callsMade counts the calls up to and including the failing one: setMaxInnerSize fails as call 2,
// right after unmaximise; setInnerSize fails as call 4; and center fails as the last, call 7.
TEST(ApplyWindowLayout, StopsAtTheFirstFailingStepKeepingEarlierOnes) {
  struct Case {
    const char* failing;
    std::size_t callsMade;
  } cases[] = {{"setInnerSize", 4}, {"center", 7}, {"setMaxInnerSize", 2}};
  for (const auto& c : cases) {
    FakeWindow window;
    window.monitor = monitorOf(1920, 1080, 1);
    window.failures[c.failing] = std::string(c.failing) + " failed";
    FakeWindowFinder windows(&window);

    auto result = applyWindowLayout(windows, kSignIn);
    ASSERT_FALSE(result) << c.failing;
    EXPECT_EQ(result.error(), std::string(c.failing) + " failed");
    EXPECT_EQ(window.calls.size(), c.callsMade) << c.failing;
  }
}

// A platform's main window whose native window may already be gone.
struct NativeMainWindow : FakeWindow {
  bool open = true;
  bool exists() const { return open; }
};

// findMainWindow returns the window only when one is held, it still exists and the label asked for
// is "main"; in every other case it returns nullptr.
TEST(FindMainWindow, FindsTheWindowOnlyWhileItExistsAndUnderItsLabel) {
  struct Case {
    const char* name;
    bool hasWindow;
    bool open;
    const char* label;
    bool found;
  } cases[] = {
      {"open, asked by its label", true, true, "main", true},
      {"open, another label", true, true, "settings", false},
      {"native window gone", true, false, "main", false},
      {"no window made yet", false, true, "main", false},
  };
  for (const auto& c : cases) {
    NativeMainWindow window;
    window.open = c.open;
    NativeMainWindow* held = c.hasWindow ? &window : nullptr;
    EXPECT_EQ(findMainWindow(held, c.label), c.found ? &window : nullptr) << c.name;
  }
}

}  // namespace
}  // namespace sevaro::app
