#pragma once

#include <string_view>

namespace sevaro::bridge {

// Scripts run in the page's own world at document start, in this order.
extern const std::string_view kPageBridgeScript;  // window.__SEVARO_HOST__
extern const std::string_view kDragRegionScript;  // data-drag-region behaviour

}  // namespace sevaro::bridge
