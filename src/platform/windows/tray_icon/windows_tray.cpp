#include "platform/windows/tray_icon/windows_tray.h"

#include <windows.h>
// Declared on the types of <windows.h>.
#include <shellapi.h>

#include <cstdint>
#include <iostream>
#include <optional>

#include "platform/windows/text/wide_text.h"
#include "platform/windows/tray_icon/balloon.h"
#include "platform/windows/win32/window_owner.h"

namespace sevaro::platform::windows::tray_icon {

namespace {

constexpr UINT kIconId = 1;
// The resource version CreateIconFromResourceEx expects of icon data.
constexpr DWORD kIconResourceVersion = 0x00030000;
// A PNG's width: after the 8-byte signature, the IHDR chunk's length and type.
constexpr std::size_t kPngWidthOffset = 16;
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

std::optional<int> pngWidth(PngImage png) {
  if (png.size() < kPngWidthOffset + 4 ||
      !std::equal(std::begin(kPngSignature), std::end(kPngSignature), png.begin())) {
    return std::nullopt;
  }
  std::uint32_t width = 0;
  for (std::size_t i = 0; i < 4; ++i) width = (width << 8) | png[kPngWidthOffset + i];
  if (width == 0 || width > 4096) return std::nullopt;
  return static_cast<int>(width);
}

// The smallest picture at least `size` wide, else the largest.
std::optional<PngImage> nearestPicture(PngImages images, int size) {
  std::optional<PngImage> best;
  int bestWidth = 0;
  for (const PngImage& png : images) {
    const auto width = pngWidth(png);
    if (!width) continue;
    const bool better =
        !best || (bestWidth < size ? *width > bestWidth : *width >= size && *width < bestWidth);
    if (better) {
      best = png;
      bestWidth = *width;
    }
  }
  return best;
}

HICON iconFrom(PngImages images) {
  const int width = GetSystemMetrics(SM_CXSMICON);
  const int height = GetSystemMetrics(SM_CYSMICON);
  const auto picture = nearestPicture(images, width);
  if (!picture) return nullptr;
  // Icon resources may hold PNG data as they are; the system scales it.
  return CreateIconFromResourceEx(const_cast<PBYTE>(picture->data()),
                                  static_cast<DWORD>(picture->size()), TRUE, kIconResourceVersion,
                                  width, height, LR_DEFAULTCOLOR);
}

std::optional<tray::PointerEvent> pointerEvent(UINT areaMessage) {
  using tray::PointerEvent;
  switch (areaMessage) {
    case WM_LBUTTONDOWN:
      return PointerEvent::LeftPress;
    case WM_LBUTTONUP:
      return PointerEvent::LeftRelease;
    case WM_RBUTTONDOWN:
      return PointerEvent::RightPress;
    case WM_RBUTTONUP:
      return PointerEvent::RightRelease;
    case WM_MBUTTONDOWN:
      return PointerEvent::MiddlePress;
    case WM_MBUTTONUP:
      return PointerEvent::MiddleRelease;
    case WM_LBUTTONDBLCLK:
      return PointerEvent::DoubleClick;
    case WM_MOUSEMOVE:
      return PointerEvent::Move;
    case NIN_POPUPOPEN:
      return PointerEvent::Enter;
    case NIN_POPUPCLOSE:
      return PointerEvent::Leave;
    default:
      return std::nullopt;
  }
}

NOTIFYICONDATAW iconData(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = kIconId;
  return data;
}

}  // namespace

// The icon window's procedure, a friend of the tray it serves.
struct TrayWindow {
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* tray = win32::windowOwner<WindowsTray>(window, message, lParam);
    if (!tray || message == WM_NCCREATE) return DefWindowProcW(window, message, wParam, lParam);
    if (message == kCallbackMessage) {
      // Version 4: the area's message in the low word, the icon id in the high word.
      const UINT areaMessage = LOWORD(lParam);
      if (areaMessage == kBalloonClicked || areaMessage == kBalloonTimedOut ||
          areaMessage == kBalloonHidden) {
        if (tray->onBalloon_) {
          tray->onBalloon_(areaMessage == kBalloonClicked ? BalloonEvent::Clicked
                                                          : BalloonEvent::Closed);
        }
      } else if (areaMessage == WM_CONTEXTMENU) {
        // Where the area anchors the menu, also when it was asked for by keyboard.
        tray->openMenu(static_cast<short>(LOWORD(wParam)), static_cast<short>(HIWORD(wParam)));
      } else if (const auto event = pointerEvent(areaMessage)) {
        tray->events_.onPointer(*event);
      }
      return 0;
    }
    if (message == WM_COMMAND && HIWORD(wParam) == 0) {
      const UINT command = LOWORD(wParam);
      if (command >= kFirstMenuCommand && command - kFirstMenuCommand < tray->itemIds_.size()) {
        tray->events_.onMenuItem(tray->itemIds_[command - kFirstMenuCommand]);
      }
      return 0;
    }
    if (message == tray->taskbarCreated_ && message != 0) {
      // Explorer started again and knows no icon of ours.
      tray->add();
      return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

WindowsTray::WindowsTray(Key, tray::IconEvents& events) : events_(events) {}

std::expected<std::unique_ptr<WindowsTray>, std::string> WindowsTray::create(
    const tray::IconConfig& config, tray::IconEvents& events, PngImages images) {
  auto tray = std::make_unique<WindowsTray>(Key(), events);
  const std::wstring tooltip = text::toWide(config.tooltip).value_or(std::wstring());
  // The area shows at most 127 characters.
  tray->tooltip_ = tooltip.substr(0, std::size(NOTIFYICONDATAW{}.szTip) - 1);
  for (const tray::MenuItem& item : config.menu) tray->itemIds_.emplace_back(item.id);

  HINSTANCE instance = GetModuleHandleW(nullptr);
  const std::wstring className =
      text::toWide(std::string(config.id).append("-tray")).value_or(L"tray");
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &TrayWindow::procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className.c_str();
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    return std::unexpected("cannot register the tray window class: " +
                           text::windowsErrorText(GetLastError()));
  }
  // A hidden top-level window rather than a message-only one: only top-level
  // windows hear that Explorer has started again.
  const std::wstring title = text::toWide(config.title).value_or(std::wstring());
  HWND window = CreateWindowExW(0, className.c_str(), title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                                nullptr, instance, tray.get());
  if (!window) {
    return std::unexpected("cannot create the tray window: " +
                           text::windowsErrorText(GetLastError()));
  }
  tray->window_ = window;
  tray->taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");

  HMENU menu = CreatePopupMenu();
  if (!menu) {
    return std::unexpected("cannot create the tray menu: " +
                           text::windowsErrorText(GetLastError()));
  }
  tray->menu_ = menu;
  UINT command = kFirstMenuCommand;
  for (const tray::MenuItem& item : config.menu) {
    const std::wstring text = text::toWide(item.text).value_or(std::wstring());
    if (!AppendMenuW(menu, MF_STRING, command++, text.c_str())) {
      return std::unexpected("cannot fill the tray menu: " +
                             text::windowsErrorText(GetLastError()));
    }
  }

  tray->icon_ = iconFrom(images);
  tray->add();
  return tray;
}

WindowsTray::~WindowsTray() {
  if (window_) {
    if (shown_) {
      NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_));
      Shell_NotifyIconW(NIM_DELETE, &data);
    }
    DestroyWindow(static_cast<HWND>(window_));
  }
  if (menu_) DestroyMenu(static_cast<HMENU>(menu_));
  if (icon_) DestroyIcon(static_cast<HICON>(icon_));
}

void WindowsTray::add() {
  NOTIFYICONDATAW data = iconData(static_cast<HWND>(window_));
  data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_SHOWTIP;
  data.uCallbackMessage = kCallbackMessage;
  if (icon_) {
    data.uFlags |= NIF_ICON;
    data.hIcon = static_cast<HICON>(icon_);
  }
  tooltip_.copy(data.szTip, std::size(data.szTip) - 1);
  // An area that still knows the icon (TaskbarCreated also comes without a
  // restart, for example on a change of display scale) refuses to add it again.
  shown_ =
      Shell_NotifyIconW(NIM_ADD, &data) != FALSE || Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
  if (!shown_) {
    if (!saidNoArea_) {
      saidNoArea_ = true;
      std::cerr << "sevaro: the desktop has no notification area yet; the icon appears when "
                   "it starts\n";
    }
    return;
  }
  data.uVersion = NOTIFYICON_VERSION_4;
  Shell_NotifyIconW(NIM_SETVERSION, &data);
}

NOTIFYICONDATAW balloonRequest(HWND window, UINT iconId, std::string_view title,
                               std::string_view text, bool withIcon) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof(data);
  data.hWnd = window;
  data.uID = iconId;
  data.uFlags = NIF_INFO;
  const std::wstring wideTitle = text::toWideReplacing(title);
  const std::wstring wideText = text::toWideReplacing(text);
  wideTitle.copy(data.szInfoTitle, std::size(data.szInfoTitle) - 1);
  // An empty text would remove the balloon instead of showing it.
  (wideText.empty() ? std::wstring(L" ") : wideText).copy(data.szInfo, std::size(data.szInfo) - 1);
  data.dwInfoFlags = withIcon ? (NIIF_USER | NIIF_LARGE_ICON) : NIIF_INFO;
  return data;
}

bool WindowsTray::showBalloon(std::string_view title, std::string_view text) {
  if (!shown_) return false;
  NOTIFYICONDATAW data =
      balloonRequest(static_cast<HWND>(window_), kIconId, title, text, icon_ != nullptr);
  return Shell_NotifyIconW(NIM_MODIFY, &data) != FALSE;
}

void WindowsTray::openMenu(int x, int y) {
  auto* window = static_cast<HWND>(window_);
  // Without the foreground the menu would not close when the user clicks
  // elsewhere; the posted message makes the next click work at once.
  SetForegroundWindow(window);
  TrackPopupMenu(static_cast<HMENU>(menu_), TPM_RIGHTBUTTON, x, y, 0, window, nullptr);
  PostMessageW(window, WM_NULL, 0, 0);
}

}  // namespace sevaro::platform::windows::tray_icon
