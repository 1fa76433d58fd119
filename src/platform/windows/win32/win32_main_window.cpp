/*
 * Implements the main window as a Win32 window with no system-drawn frame: WM_NCCALCSIZE makes the
 * client area the whole window, and the content attached through attachContent is laid out inside
 * it, inset by a thin resize edge. create registers the class, builds the window and sizes it
 * again at the monitor's scale. windowProc routes each message to handle on the owning object,
 * whose window_ is set at WM_NCCREATE and cleared at WM_NCDESTROY. Public operations convert
 * logical sizes to pixels with scaleFactor and, through withWindow, report an error once window_
 * is null. Size changes and close requests go to the PageHost, which decides whether closing
 * proceeds.
 */
#include "platform/windows/win32/win32_main_window.h"

#include <dwmapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>

#include "platform/windows/text/wide_text.h"
#include "platform/windows/win32/window_owner.h"

namespace sevaro::platform::windows::win32 {

namespace {

using text::toUtf8;
using text::toWide;
using text::windowsErrorText;

constexpr wchar_t kClassName[] = L"SevaroMainWindow";
// Win32's reference DPI, at which one logical pixel is one physical pixel.
constexpr double kBaseDpi = 96.0;
// Logical pixels at the window's edge that belong to the window, not the web view.
constexpr double kResizeEdge = 4;

app::WindowResult windowGone() { return std::unexpected(std::string("the window is gone")); }

app::WindowResult lastError(std::string_view what) {
  return std::unexpected(std::string(what) + ": " + windowsErrorText(GetLastError()));
}

// Rounds to the nearest pixel, for example 801 logical at scale 1.25 gives 1001.25, so 1001.
int toPixels(double logical, double scale) {
  return static_cast<int>(std::lround(logical * scale));
}

}  // namespace

template <typename Action>
app::WindowResult Win32MainWindow::withWindow(Action action) {
  // Every action runs only while the window exists; afterwards the call reports "the window is
  // gone" instead.
  if (!window_) return windowGone();
  action();
  return {};
}

Win32MainWindow::Win32MainWindow(const app::WindowConfig& config, app::PageHost& host)
    : config_(config), host_(host), resizable_(config.resizable), minSize_(config.minInnerSize) {}

std::expected<std::unique_ptr<Win32MainWindow>, std::string> Win32MainWindow::create(
    const app::WindowConfig& config, app::PageHost& host) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = &Win32MainWindow::windowProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  windowClass.lpszClassName = kClassName;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    return std::unexpected("cannot register the window class: " + windowsErrorText(GetLastError()));

  std::unique_ptr<Win32MainWindow> window(new Win32MainWindow(config, host));
  // The caption and thick frame stay in the style for snapping, the task bar's
  // minimise and maximise and the shadow; WM_NCCALCSIZE takes away their area.
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_CLIPCHILDREN;
  if (config.minimizable) style |= WS_MINIMIZEBOX;
  if (config.maximizable) style |= WS_MAXIMIZEBOX;
  // The first size uses scale 1, treating logical units as pixels. A title that fails to convert
  // becomes empty. window.get() is handed over as the creation parameter so windowProc can find
  // this object from WM_NCCREATE on, which also sets window_ before CreateWindowExW returns.
  const HWND handle = CreateWindowExW(
      0, kClassName, toWide(config.title).value_or(L"").c_str(), style, CW_USEDEFAULT,
      CW_USEDEFAULT, toPixels(config.innerSize.width, 1), toPixels(config.innerSize.height, 1),
      nullptr, nullptr, windowClass.hInstance, window.get());
  if (!handle)
    return std::unexpected("cannot create the main window: " + windowsErrorText(GetLastError()));
  // Sized again now that the window's monitor, and so its scale, is known.
  if (auto sized = window->setInnerSize(config.innerSize); !sized)
    return std::unexpected(sized.error());
  // A one-pixel margin extends the DWM frame into the window, which keeps the system shadow on a
  // window whose frame area has been removed.
  const MARGINS shadow{1, 1, 1, 1};
  DwmExtendFrameIntoClientArea(handle, &shadow);  // no shadow where composition is off
  return window;
}

Win32MainWindow::~Win32MainWindow() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void Win32MainWindow::attachContent(WindowContent* content) {
  // content may be null; in that case layoutContent does nothing until another object is attached.
  content_ = content;
  layoutContent();
}

void Win32MainWindow::setIcons(HICON big, HICON small) {
  if (!window_) return;
  SendMessageW(window_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
  SendMessageW(window_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

app::WindowResult Win32MainWindow::show() {
  // A minimised window is restored rather than just shown, so show also brings it back from the
  // task bar.
  return withWindow([&] { ShowWindow(window_, IsIconic(window_) ? SW_RESTORE : SW_SHOW); });
}

app::WindowResult Win32MainWindow::hide() {
  return withWindow([&] { ShowWindow(window_, SW_HIDE); });
}

app::WindowResult Win32MainWindow::requestClose() {
  return withWindow([&] { SendMessageW(window_, WM_CLOSE, 0, 0); });
}

app::WindowResult Win32MainWindow::minimize() {
  return withWindow([&] { ShowWindow(window_, SW_MINIMIZE); });
}

app::WindowResult Win32MainWindow::unminimize() {
  return withWindow([&] {
    // Checked first because SW_RESTORE on a maximised window would also restore it; this call only
    // undoes minimising.
    if (IsIconic(window_)) ShowWindow(window_, SW_RESTORE);
  });
}

app::WindowResult Win32MainWindow::maximize() {
  return withWindow([&] { ShowWindow(window_, SW_MAXIMIZE); });
}

app::WindowResult Win32MainWindow::unmaximize() {
  return withWindow([&] {
    // Only a maximised window is restored, so a normal or minimised window is left as it is.
    if (IsZoomed(window_)) ShowWindow(window_, SW_RESTORE);
  });
}

app::WindowResult Win32MainWindow::focus() {
  if (!window_) return windowGone();
  // The system may refuse the foreground to a process that is not in front;
  // the task bar button then flashes instead, which is what the user expects.
  SetForegroundWindow(window_);
  if (content_) content_->focus();
  return {};
}

app::WindowResult Win32MainWindow::center() {
  if (!window_) return windowGone();
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (!GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
    return lastError("cannot find the window's monitor");
  RECT bounds;
  if (!GetWindowRect(window_, &bounds)) return lastError("cannot read the window's place");
  const RECT& work = monitor.rcWork;
  // Centres within the monitor's work area, which leaves out the task bar; for example, a work
  // area 1920 wide and a window 800 wide give x = 0 + (1920 - 800) / 2 = 560.
  const int x = work.left + ((work.right - work.left) - (bounds.right - bounds.left)) / 2;
  const int y = work.top + ((work.bottom - work.top) - (bounds.bottom - bounds.top)) / 2;
  if (!SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE))
    return lastError("cannot move the window");
  return {};
}

app::WindowResult Win32MainWindow::setInnerSize(app::LogicalSize size) {
  if (!window_) return windowGone();
  // A size given to a maximised window is the size it is restored to.
  if (IsZoomed(window_)) ShowWindow(window_, SW_RESTORE);
  const double scale = scaleFactor();
  // With no system frame the outer size equals the inner size, so the logical size converts
  // straight to the window size; for example, 800 by 600 at scale 1.5 becomes 1200 by 900 pixels.
  if (!SetWindowPos(window_, nullptr, 0, 0, toPixels(size.width, scale),
                    toPixels(size.height, scale), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
    return lastError("cannot resize the window");
  return {};
}

app::WindowResult Win32MainWindow::setMinInnerSize(std::optional<app::LogicalSize> size) {
  // Nothing changes now; the limits are read at the next WM_GETMINMAXINFO, that is, when the user
  // next resizes.
  minSize_ = size;
  return {};
}

app::WindowResult Win32MainWindow::setMaxInnerSize(std::optional<app::LogicalSize> size) {
  maxSize_ = size;
  return {};
}

app::WindowResult Win32MainWindow::setResizable(bool resizable) {
  resizable_ = resizable;
  // The style is not changed; resizing depends on the content inset and on hitTest, which both
  // read resizable_, so the content is laid out again.
  layoutContent();
  return {};
}

app::WindowResult Win32MainWindow::startDragging() {
  if (!window_) return windowGone();
  // Hands the held button to the system's move loop, as a press on a title
  // bar would; posted, so the loop does not run inside the bridge call.
  POINT cursor;
  GetCursorPos(&cursor);
  ReleaseCapture();
  PostMessageW(window_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
  return {};
}

bool Win32MainWindow::isVisible() const { return window_ && IsWindowVisible(window_); }
bool Win32MainWindow::isMaximized() const { return window_ && IsZoomed(window_); }
bool Win32MainWindow::isMinimized() const { return window_ && IsIconic(window_); }
// Focus here means being the foreground window, not holding the keyboard focus inside it.
bool Win32MainWindow::isFocused() const { return window_ && GetForegroundWindow() == window_; }

app::LogicalSize Win32MainWindow::innerSize() const {
  RECT client{};
  if (window_) GetClientRect(window_, &client);
  const double scale = scaleFactor();
  // With no window the rectangle stays empty and the size is 0 by 0; for example, 1200 pixels at
  // 144 DPI (scale 1.5) reads back as 800.
  return {(client.right - client.left) / scale, (client.bottom - client.top) / scale};
}

app::LogicalSize Win32MainWindow::outerSize() const {
  RECT bounds{};
  if (window_) GetWindowRect(window_, &bounds);
  const double scale = scaleFactor();
  return {(bounds.right - bounds.left) / scale, (bounds.bottom - bounds.top) / scale};
}

app::LogicalPosition Win32MainWindow::innerPosition() const {
  POINT origin{0, 0};
  // Converts the client origin to screen coordinates; with the frame removed this matches
  // outerPosition unless the window is maximised.
  if (window_) ClientToScreen(window_, &origin);
  const double scale = scaleFactor();
  return {origin.x / scale, origin.y / scale};
}

app::LogicalPosition Win32MainWindow::outerPosition() const {
  RECT bounds{};
  if (window_) GetWindowRect(window_, &bounds);
  const double scale = scaleFactor();
  return {bounds.left / scale, bounds.top / scale};
}

double Win32MainWindow::scaleFactor() const {
  const UINT dpi = window_ ? GetDpiForWindow(window_) : 0;
  // GetDpiForWindow gives 0 for an invalid window, which falls back to scale 1.0; for example, 144
  // DPI gives 144 / 96 = 1.5.
  return dpi ? dpi / kBaseDpi : 1.0;
}

std::string Win32MainWindow::title() const {
  if (!window_) return {};
  // One extra character leaves room for the terminator, and the string is then cut to the count
  // GetWindowTextW actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return toUtf8(text);
}

app::Theme Win32MainWindow::theme() const {
  // The default of 1 means a missing or unreadable value reads as Light; only a stored 0 gives
  // Dark.
  DWORD light = 1;
  DWORD size = sizeof light;
  const LSTATUS status = RegGetValueW(
      HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
      L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
  return status == ERROR_SUCCESS && light == 0 ? app::Theme::Dark : app::Theme::Light;
}

std::expected<std::optional<app::MonitorInfo>, std::string> Win32MainWindow::currentMonitor()
    const {
  // A missing window or a window on no monitor is reported as no monitor, not as an error.
  if (!window_) return std::optional<app::MonitorInfo>();
  const HMONITOR monitor = MonitorFromWindow(window_, MONITOR_DEFAULTTONULL);
  if (!monitor) return std::optional<app::MonitorInfo>();
  MONITORINFOEXW info{};
  info.cbSize = sizeof info;
  if (!GetMonitorInfoW(monitor, &info))
    return std::unexpected("cannot read the monitor: " + windowsErrorText(GetLastError()));
  const RECT& area = info.rcMonitor;
  // Position and size are physical pixels from the monitor's full area. The scale is the window's
  // own DPI, which normally follows the monitor the window is on.
  return app::MonitorInfo{.name = toUtf8(info.szDevice),
                          .physicalX = area.left,
                          .physicalY = area.top,
                          .physicalWidth = area.right - area.left,
                          .physicalHeight = area.bottom - area.top,
                          .scaleFactor = scaleFactor()};
}

void Win32MainWindow::deliverEvent(const std::string& message) {
  if (content_) content_->deliverEvent(message);
}

int Win32MainWindow::frameThickness() const {
  const UINT dpi = window_ ? GetDpiForWindow(window_) : 0;
  // Falls back to 96 DPI when no DPI is known, matching scaleFactor's fallback of 1.0.
  const UINT effective = dpi ? dpi : static_cast<UINT>(kBaseDpi);
  return GetSystemMetricsForDpi(SM_CXFRAME, effective) +
         GetSystemMetricsForDpi(SM_CXPADDEDBORDER, effective);
}

RECT Win32MainWindow::contentBounds() const {
  RECT client{};
  GetClientRect(window_, &client);
  // The web view takes every mouse message over it, so a resizable window
  // keeps a thin edge of its own where the pointer resizes it.
  if (resizable_ && !IsZoomed(window_)) {
    // The edge is at least one pixel; for example, 4 logical pixels at scale 1.5 give 6, and at
    // scale 1.0 give 4.
    const int edge = std::max(1, static_cast<int>(std::lround(kResizeEdge * scaleFactor())));
    InflateRect(&client, -edge, -edge);
  }
  return client;
}

LRESULT Win32MainWindow::hitTest(POINT screenPoint) const {
  // A maximised or fixed-size window has no resizing edges, so every point counts as client area.
  if (!resizable_ || IsZoomed(window_)) return HTCLIENT;
  RECT bounds;
  GetWindowRect(window_, &bounds);
  const int edge = frameThickness();
  const bool left = screenPoint.x < bounds.left + edge;
  const bool right = screenPoint.x >= bounds.right - edge;
  const bool top = screenPoint.y < bounds.top + edge;
  const bool bottom = screenPoint.y >= bounds.bottom - edge;
  // Corners are tested first, so a point that lies in both the top and left strips resizes
  // diagonally rather than along one side.
  if (top && left) return HTTOPLEFT;
  if (top && right) return HTTOPRIGHT;
  if (bottom && left) return HTBOTTOMLEFT;
  if (bottom && right) return HTBOTTOMRIGHT;
  if (left) return HTLEFT;
  if (right) return HTRIGHT;
  if (top) return HTTOP;
  if (bottom) return HTBOTTOM;
  return HTCLIENT;
}

void Win32MainWindow::layoutContent() {
  if (content_ && window_) content_->setBounds(contentBounds());
}

LRESULT CALLBACK Win32MainWindow::windowProc(HWND window, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
  auto* self = windowOwner<Win32MainWindow>(window, message, lParam);
  // Messages arriving before an owner can be found, or after it is detached, get default handling.
  if (!self) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCCREATE) self->window_ = window;
  return self->handle(message, wParam, lParam);
}

LRESULT Win32MainWindow::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCALCSIZE:
      // No system frame: the client area is the whole window, except that a
      // maximised window hangs its frame off the screen, which is cut away.
      if (wParam == TRUE && IsZoomed(window_)) {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam);
        InflateRect(&params->rgrc[0], -frameThickness(), -frameThickness());
      }
      return 0;
    case WM_NCHITTEST:
      // GET_X_LPARAM and GET_Y_LPARAM keep the sign, so points on a monitor left of or above the
      // primary one, with negative coordinates, are read correctly.
      return hitTest({GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCACTIVATE:
      // Keeps the system from painting a title bar over the page.
      return DefWindowProcW(window_, message, wParam, -1);
    case WM_GETMINMAXINFO: {
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      const double scale = scaleFactor();
      // A limit that is not set leaves the system's default in place.
      if (minSize_) {
        limits->ptMinTrackSize.x = toPixels(minSize_->width, scale);
        limits->ptMinTrackSize.y = toPixels(minSize_->height, scale);
      }
      if (maxSize_) {
        limits->ptMaxTrackSize.x = toPixels(maxSize_->width, scale);
        limits->ptMaxTrackSize.y = toPixels(maxSize_->height, scale);
      }
      return 0;
    }
    case WM_SIZE:
      // A minimised window is neither laid out nor reported, so the host never sees its zero size.
      // lastSize_ makes repeated WM_SIZE messages at the same logical size notify the host only
      // once.
      if (wParam != SIZE_MINIMIZED) {
        layoutContent();
        const app::LogicalSize size = innerSize();
        if (size != lastSize_) {
          lastSize_ = size;
          host_.onResized(*this, size);
        }
      }
      return 0;
    case WM_MOVE:
      if (content_) content_->parentMoved();
      return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      // Takes the rectangle the system suggests for the new DPI; the resize then raises WM_SIZE,
      // which lays out the content at the new scale.
      SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                   suggested->right - suggested->left, suggested->bottom - suggested->top,
                   SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_ACTIVATE:
      // Each activation, except deactivation, passes the keyboard focus on to the content.
      if (LOWORD(wParam) != WA_INACTIVE && content_) content_->focus();
      return 0;
    case WM_CLOSE:
      // The window is destroyed only if the host agrees; otherwise the close request is dropped
      // and the window stays open.
      if (host_.onCloseRequested(*this)) DestroyWindow(window_);
      return 0;
    case WM_NCDESTROY:
      // WM_NCDESTROY is the last message a window receives; clearing window_ makes later calls
      // fail through withWindow and the queries return their defaults.
      window_ = nullptr;
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

}  // namespace sevaro::platform::windows::win32
