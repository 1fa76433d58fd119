#pragma once

#include <expected>
#include <optional>
#include <string>

#include "app/window.h"

namespace sevaro::app {

// Arguments of `apply_window_layout`, in logical pixels.
struct LayoutRequest {
  double width = 0;
  double height = 0;
  double minWidth = 0;
  double minHeight = 0;
  std::optional<double> maxWidth;
  std::optional<double> maxHeight;
};

// The part of a monitor a layout may use; an absent axis is unbounded.
struct UsableArea {
  std::optional<double> width;
  std::optional<double> height;
  bool operator==(const UsableArea&) const = default;
};

struct LayoutPlan {
  LogicalSize size;
  LogicalSize minSize;
  std::optional<LogicalSize> maxSize;
  bool operator==(const LayoutPlan&) const = default;
};

inline constexpr double kMonitorMarginWidth = 16;
inline constexpr double kMonitorMarginHeight = 72;
inline constexpr double kMinUsableWidth = 320;
inline constexpr double kMinUsableHeight = 240;

// Full monitor size in logical pixels less the margins, never below the floor;
// no monitor means no bound.
UsableArea usableAreaOf(const std::optional<MonitorInfo>& monitor);

LayoutPlan planLayout(const LayoutRequest& request, const UsableArea& area);

inline constexpr std::string_view kNoMainWindow = "主窗口不存在";

// Applies a layout to the main window step by step; the first failing step
// ends the command with its error and leaves the earlier steps applied.
std::expected<void, std::string> applyWindowLayout(WindowFinder& windows,
                                                   const LayoutRequest& request);

}  // namespace sevaro::app
