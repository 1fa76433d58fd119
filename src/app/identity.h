#pragma once

#include <string_view>

namespace sevaro::app {

inline constexpr std::string_view kProductName = "Sevaro";
inline constexpr std::string_view kVersion = "0.1.0";
inline constexpr std::string_view kIdentifier = "com.kelvantor.sevarodesk";
// The installer kind of a running copy cannot be told on this platform.
inline constexpr std::string_view kBundleType = "unknown";

}  // namespace sevaro::app
