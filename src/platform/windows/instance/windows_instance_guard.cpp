#include "platform/windows/instance/windows_instance_guard.h"

#include <windows.h>
// Declared on the types of <windows.h>.
#include <shellapi.h>

#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

#include "platform/windows/text/wide_text.h"
#include "platform/windows/win32/window_owner.h"

namespace sevaro::platform::windows::instance {

namespace si = single_instance;

namespace {

// What a window message or the window's user data carries as an integer: a pointer.
template <typename T>
T* carriedPointer(LONG_PTR value) {
  return reinterpret_cast<T*>(value);  // NOLINT(performance-no-int-to-ptr): Win32 packs it so
}

void warn(std::string_view message) {
  std::cerr << "sevaro: single instance: " << message << "; this start runs on its own\n";
}

std::wstring wideName(std::string_view identifier, std::string_view suffix) {
  // The identifier is fixed at build time and plain ASCII.
  return text::toWide(std::string(identifier).append(suffix)).value_or(std::wstring());
}

// An instance that is ending no longer takes hand-overs; it lets go of its
// mutex soon after. True when this process owns `mutex` within the search time.
bool ownsOnceLetGo(HANDLE mutex) {
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(si::kSearchDelay) *
                    si::kSearchAttempts;
  const DWORD woke = WaitForSingleObject(mutex, static_cast<DWORD>(wait.count()));
  return woke == WAIT_OBJECT_0 || woke == WAIT_ABANDONED;
}

}  // namespace

// The message window's procedure, a friend of the guard it serves.
struct GuardWindow {
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* guard = win32::windowOwner<WindowsInstanceGuard>(window, message, lParam);
    if (message == WM_COPYDATA) {
      const auto* data = carriedPointer<const COPYDATASTRUCT>(lParam);
      if (guard && data) take(*guard, *data);
      return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }

  static void take(WindowsInstanceGuard& guard, const COPYDATASTRUCT& data) {
    if (data.dwData != si::kHandoverKind && data.dwData != si::kLegacyHandoverKind) return;
    if (data.cbData > 0 && !data.lpData) return;
    // decodeHandover refuses what is over the limit before it reads it.
    const auto handover =
        si::decodeHandover(static_cast<std::uint32_t>(data.dwData),
                           std::string_view(static_cast<const char*>(data.lpData), data.cbData));
    if (!handover) return;
    // The data is copied out, so the later start may end now rather than wait
    // for the window's work.
    ReplyMessage(TRUE);
    if (guard.onHandover_) guard.onHandover_(*handover);
  }
};

WindowsInstanceGuard::~WindowsInstanceGuard() { release(); }

void WindowsInstanceGuard::release() {
  if (window_) DestroyWindow(static_cast<HWND>(window_));
  window_ = nullptr;
  if (!className_.empty()) UnregisterClassW(className_.c_str(), GetModuleHandleW(nullptr));
  className_.clear();
  if (mutex_) {
    ReleaseMutex(mutex_);
    CloseHandle(mutex_);
  }
  mutex_ = nullptr;
}

si::Role WindowsInstanceGuard::claim(std::string_view identifier, const si::Handover& own,
                                     OnHandover onHandover) {
  onHandover_ = std::move(onHandover);
  const std::wstring mutexName = wideName(identifier, si::kLockSuffix);
  HANDLE mutex = CreateMutexW(nullptr, TRUE, mutexName.c_str());
  const DWORD created = GetLastError();
  if (!mutex) {
    warn("cannot create the mutex: " + text::windowsErrorText(created));
    return si::Role::Running;
  }
  if (created == ERROR_ALREADY_EXISTS) {
    if (handOver(identifier, si::kHandoverKind, si::encodeHandover(own)) ||
        !ownsOnceLetGo(mutex)) {
      CloseHandle(mutex);
      // Whatever became of the hand-over, this start ends: the running instance stays the one.
      return si::Role::HandedOver;
    }
    // The instance was ending: this start is the one now.
  }
  mutex_ = mutex;
  if (!createWindow(identifier)) {
    warn("cannot create the message window: " + text::windowsErrorText(GetLastError()));
  }
  return si::Role::Running;
}

bool WindowsInstanceGuard::createWindow(std::string_view identifier) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  std::wstring className = wideName(identifier, kWindowClassSuffix);
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = &GuardWindow::procedure;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = className.c_str();
  if (!RegisterClassExW(&windowClass)) return false;
  className_ = std::move(className);
  const std::wstring title = wideName(identifier, si::kEndpointSuffix);
  // A zero-size, click-through window that takes no focus and shows in no task bar.
  HWND window = CreateWindowExW(
      WS_EX_NOACTIVATE | WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, className_.c_str(),
      title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, instance, this);
  if (!window) return false;
  SetWindowLongPtrW(window, GWL_STYLE, WS_POPUP | WS_VISIBLE);
  window_ = window;
  return true;
}

si::Handover currentHandover() {
  si::Handover handover;
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size > 0) {
    std::wstring directory(size, L'\0');
    const DWORD written = GetCurrentDirectoryW(size, directory.data());
    directory.resize(written < size ? written : 0);
    handover.workingDirectory = text::toUtf8(directory);
  }
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments) {
    for (int i = 0; i < count; ++i) handover.arguments.push_back(text::toUtf8(arguments[i]));
    LocalFree(static_cast<HLOCAL>(arguments));
  }
  return handover;
}

bool handOver(std::string_view identifier, std::uint32_t kind, std::string_view payload) {
  if (payload.size() > si::kMaxHandoverBytes) return false;
  const std::wstring className = wideName(identifier, kWindowClassSuffix);
  const std::wstring title = wideName(identifier, si::kEndpointSuffix);
  HWND window = nullptr;
  for (int look = 0; look < si::kSearchAttempts && !window; ++look) {
    if (look > 0) std::this_thread::sleep_for(si::kSearchDelay);
    window = FindWindowW(className.c_str(), title.c_str());
  }
  if (!window) return false;
  // The running instance raises its main window, which Windows allows only a
  // process that was let take the foreground.
  DWORD processId = 0;
  GetWindowThreadProcessId(window, &processId);
  if (processId != 0) AllowSetForegroundWindow(processId);
  COPYDATASTRUCT data{};
  data.dwData = kind;
  data.cbData = static_cast<DWORD>(payload.size());
  data.lpData = const_cast<char*>(payload.data());
  DWORD_PTR answer = 0;
  const auto timeoutMs = std::chrono::duration_cast<std::chrono::milliseconds>(si::kSendTimeout);
  return SendMessageTimeoutW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                             static_cast<UINT>(timeoutMs.count()), &answer) != 0;
}

}  // namespace sevaro::platform::windows::instance
