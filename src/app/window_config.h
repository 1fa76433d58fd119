#pragma once

#include <string_view>

#include "app/window.h"

namespace sevaro::app {

struct WindowConfig {
  std::string_view label;
  std::string_view title;
  LogicalSize innerSize;
  LogicalSize minInnerSize;
  bool decorations;
  bool visibleAtStart;
  bool resizable;
  bool minimizable;
  bool maximizable;
  bool closable;
};

inline constexpr std::string_view kMainWindowLabel = "main";

// The one window of the host. The sizes hold until the page applies its first layout.
inline constexpr WindowConfig kMainWindowConfig{
    .label = kMainWindowLabel,
    .title = "Sevaro-座位预定管理系统",
    .innerSize = {900, 580},
    .minInnerSize = {900, 580},
    .decorations = false,
    .visibleAtStart = false,
    .resizable = true,
    .minimizable = true,
    .maximizable = true,
    .closable = true,
};

}  // namespace sevaro::app
