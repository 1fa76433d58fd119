#pragma once

#include <windows.h>
// Declared on the types of <windows.h>.
#include <shellapi.h>

#include <string_view>

namespace sevaro::platform::windows::tray_icon {

// The Shell_NotifyIconW (NIM_MODIFY) request that shows a balloon at the icon
// `uID` of `window`: NIF_INFO with the title and text cut to what the area
// shows, the app's icon in it where the icon has one.
NOTIFYICONDATAW balloonRequest(HWND window, UINT iconId, std::string_view title,
                               std::string_view text, bool withIcon);

}  // namespace sevaro::platform::windows::tray_icon
