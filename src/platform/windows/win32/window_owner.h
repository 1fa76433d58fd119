#pragma once

#include <windows.h>

namespace sevaro::platform::windows::win32 {

// The object a window procedure serves: given to CreateWindowExW as the
// creation parameter and kept in the window's user data from WM_NCCREATE to
// WM_NCDESTROY (both included); null before and after.
template <typename Owner>
Owner* windowOwner(HWND window, UINT message, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    // NOLINTNEXTLINE(performance-no-int-to-ptr): Win32 passes the pointer as an integer
    const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    auto* owner = static_cast<Owner*>(creation->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(owner));
    return owner;
  }
  // NOLINTNEXTLINE(performance-no-int-to-ptr): the user data holds the pointer as an integer
  auto* owner = reinterpret_cast<Owner*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY) SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  return owner;
}

}  // namespace sevaro::platform::windows::win32
