/*
 * Computes the main window's size limits from a layout request and the monitor the window is on,
 * then applies them. usableAreaOf turns the monitor's physical size into logical pixels, subtracts
 * fixed margins and keeps a floor. planLayout clamps the requested sizes to that area.
 * applyWindowLayout finds the main window, unmaximizes it, plans, then sets the limits and size in
 * a fixed order and centres the window.
 */
#include "app/window_layout.h"

#include <algorithm>

#include "app/window_config.h"

namespace sevaro::app {

namespace {

// An absent bound leaves the value as it is; with a bound of 1024, a value of 1200 becomes 1024
// and 800 stays 800.
double clampToArea(double value, const std::optional<double>& bound) {
  return bound ? std::min(value, *bound) : value;
}

}  // namespace

UsableArea usableAreaOf(const std::optional<MonitorInfo>& monitor) {
  // With no monitor, or a scale factor of zero or less (which would divide by zero or flip signs),
  // both axes are unbounded.
  if (!monitor || monitor->scaleFactor <= 0) return {};
  const double logicalWidth = monitor->physicalWidth / monitor->scaleFactor;
  const double logicalHeight = monitor->physicalHeight / monitor->scaleFactor;
  // Example: 2560x1440 physical at scale 2 is 1280x720 logical, less the margins 1264x648; a
  // 600x300 logical monitor gives 584 wide, but its height 228 is raised to the floor of 240.
  return {std::max(logicalWidth - kMonitorMarginWidth, kMinUsableWidth),
          std::max(logicalHeight - kMonitorMarginHeight, kMinUsableHeight)};
}

LayoutPlan planLayout(const LayoutRequest& request, const UsableArea& area) {
  const LogicalSize minSize{clampToArea(request.minWidth, area.width),
                            clampToArea(request.minHeight, area.height)};
  // The size is never below the minimum, so a request smaller than its own minimum grows to it;
  // both are already clamped to the area.
  const LogicalSize size{std::max(clampToArea(request.width, area.width), minSize.width),
                         std::max(clampToArea(request.height, area.height), minSize.height)};
  std::optional<LogicalSize> maxSize;
  // A maximum is set only when both axes have one; a single maximum on its own yields no maximum
  // at all.
  if (request.maxWidth && request.maxHeight) {
    maxSize = LogicalSize{clampToArea(*request.maxWidth, area.width),
                          clampToArea(*request.maxHeight, area.height)};
  }
  return {size, minSize, maxSize};
}

std::expected<void, std::string> applyWindowLayout(WindowFinder& windows,
                                                   const LayoutRequest& request) {
  Window* window = windows.findWindow(kMainWindowLabel);
  if (!window) return std::unexpected(std::string(kNoMainWindow));

  (void)window->unmaximize();  // a window that stays maximised is still resized below

  auto monitor = window->currentMonitor();
  // A failed monitor lookup is treated like no monitor, so the layout is then unbounded.
  const UsableArea area = usableAreaOf(monitor ? *monitor : std::nullopt);
  const LayoutPlan plan = planLayout(request, area);

  // Both limits are cleared before the size is set, so the previous limits cannot constrain the
  // new size; the new limits follow only after it.
  if (auto r = window->setMaxInnerSize(std::nullopt); !r) return r;
  if (auto r = window->setMinInnerSize(std::nullopt); !r) return r;
  if (auto r = window->setInnerSize(plan.size); !r) return r;
  if (auto r = window->setMinInnerSize(plan.minSize); !r) return r;
  if (auto r = window->setMaxInnerSize(plan.maxSize); !r) return r;
  // Centering is the last step, and its result is the command's result.
  return window->center();
}

}  // namespace sevaro::app
