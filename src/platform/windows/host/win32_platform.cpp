/*
 * Implements the application's platform on Windows. The constructor gives the save dialog and
 * printer lambdas that look up the main window and content at call time, since these exist only
 * after createMainWindow. createEventLoop starts COM and the message window before runEventLoop
 * runs the loop. createMainWindow finds the WebView2 runtime if checkWebRuntime has not, then
 * attaches a WebViewContent. The tray, content and window are released when the loop ends and
 * again in the destructor, before the icons and COM.
 */
#include "platform/windows/host/win32_platform.h"

#include <objbase.h>
#include <process.h>

#include <utility>

#include "app/identity.h"
#include "build_config.h"
#include "platform/platform_factory.h"
#include "platform/windows/text/wide_text.h"
#include "platform/windows/update/update_target.h"
#include "platform/windows/webview2/web_view_page.h"
#include "updater/windows_installer.h"

namespace sevaro::platform::windows::host {

namespace {

using text::toWide;
using text::windowsErrorText;

// The width a PNG declares in its header; 0 when it is not a PNG.
int pngWidth(app::PngImage png) {
  // 24 bytes reach past the width, which the PNG header keeps big-endian at bytes 16 to 19, after
  // the signature and the chunk's length and type.
  if (png.size() < 24) return 0;
  // For example, bytes 00 00 01 00 give 256.
  return (png[16] << 24) | (png[17] << 16) | (png[18] << 8) | png[19];
}

// An icon of `size` pixels from the smallest picture at least that wide, or
// else the largest: scaling down looks better than scaling up.
HICON iconAtSize(app::PngImages images, int size) {
  // Lower ranks first: wide enough and narrowest, then too narrow and widest.
  const auto rank = [size](int width) {
    // For example, with size 32 and widths 16, 48 and 64, the ranks are (1,-16), (0,48) and
    // (0,64), so 48 wins. With only 16 and 24, (1,-24) is lower, so 24 wins.
    return width >= size ? std::pair{0, width} : std::pair{1, -width};
  };
  const app::PngImage* chosen = nullptr;
  for (const auto& png : images) {
    // A width of 0 marks data that is not a PNG, and it is never chosen.
    if (pngWidth(png) > 0 && (!chosen || rank(pngWidth(png)) < rank(pngWidth(*chosen))))
      chosen = &png;
  }
  // With no usable picture the icon is null, and setIcons receives that null.
  if (!chosen) return nullptr;
  // TRUE asks for an icon rather than a cursor, built at size by size pixels.
  return CreateIconFromResourceEx(const_cast<PBYTE>(chosen->data()),
                                  static_cast<DWORD>(chosen->size()), TRUE, 0x00030000, size, size,
                                  LR_DEFAULTCOLOR);
}

}  // namespace

// Initialization follows declaration order, so arguments_ is filled before updateInstaller_ takes
// it. The lambdas capture this and read mainWindow_ and content_ only when called.
Win32Platform::Win32Platform()
    : arguments_(update::programArguments()),
      executable_(update::runningExecutable().value_or(std::filesystem::path())),
      updateInstaller_(arguments_, std::filesystem::temp_directory_path()),
      saveDialog_([this]() -> void* { return mainWindow_ ? mainWindow_->handle() : nullptr; },
                  [this](std::function<void()> task) { postToEventLoop(std::move(task)); }),
      printer_([this]() -> std::expected<void, std::string> {
        // Printing before createMainWindow, or after the content is released, gives this error
        // instead.
        if (!content_) return std::unexpected(std::string("the main window does not exist"));
        return content_->showPrintUI();
      }) {}

// The desktop objects go first, then the icons they may show, and COM last, and only if it was
// started.
Win32Platform::~Win32Platform() {
  releaseDesktopObjects();
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  if (comStarted_) CoUninitialize();
}

// The notifier is detached before the tray it points to is destroyed, and the content before the
// window that parents it.
void Win32Platform::releaseDesktopObjects() {
  notifier_.attach(nullptr);
  tray_.reset();
  content_.reset();
  mainWindow_.reset();
}

// The caller blocks until the thread ends, so passing work by address stays valid for the thread's
// whole run. With STACK_SIZE_PARAM_IS_A_RESERVATION the size reserves the stack rather than
// committing it. Only a failure to start is reported, not anything about the work itself.
std::expected<void, std::string> Win32Platform::runOnThreadWithStack(
    std::size_t stackBytes, const std::function<void()>& work) {
  const auto run = [](void* task) -> unsigned {
    (*static_cast<const std::function<void()>*>(task))();
    return 0;
  };
  const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, static_cast<unsigned>(stackBytes), run, const_cast<std::function<void()>*>(&work),
      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  if (!thread) return std::unexpected("cannot start a thread: " + windowsErrorText(GetLastError()));
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return {};
}

std::expected<void, std::string> Win32Platform::createEventLoop() {
  // The web view and the shell want a single-threaded apartment on the window's thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com))
    return std::unexpected("cannot start COM: " + windowsErrorText(static_cast<DWORD>(com)));
  // Set only on success, so the destructor balances just a successful CoInitializeEx.
  comStarted_ = true;
  if (!loop_.create())
    return std::unexpected("cannot create the message window: " + windowsErrorText(GetLastError()));
  return {};
}

int Win32Platform::runEventLoop(const std::function<void()>& onReady) {
  // Posted so that onReady runs once the loop is running. The reference stays valid because run
  // does not return until the loop ends.
  loop_.post([&onReady] { onReady(); });
  const int code = loop_.run();
  // The icon, the web view and the window go while the host they call back is still there.
  releaseDesktopObjects();
  // Ended: a start from now on becomes the instance rather than waiting for
  // what remains of this process's exit.
  instanceGuard_.release();
  return code;
}

// Used by updateClient_'s member initializer, so it must not depend on other members.
std::optional<update::PinnedCertificate> servicePin() {
  if (build::kDevTrustCertPem.empty()) return std::nullopt;
  return update::PinnedCertificate{std::string(build::kServiceHost),
                                   std::string(build::kDevTrustCertPem)};
}

void Win32Platform::requestExit(int code) { loop_.quit(code); }

void Win32Platform::postToEventLoop(std::function<void()> task) { loop_.post(std::move(task)); }

std::expected<void, std::string> Win32Platform::restart() {
  // executable_ is empty when the running executable could not be found at construction.
  if (executable_.empty())
    return std::unexpected(std::string("cannot find the program to restart"));
  return startNewCopy(executable_);
}

std::expected<void, std::string> Win32Platform::startNewCopy(
    const std::filesystem::path& executable) {
  // arguments_[0] is replaced by the executable's path. Each argument from index 1 is quoted and
  // appended after a space.
  std::string commandLine = updater::quoteWindowsArgument(text::toUtf8(executable.wstring()));
  for (std::size_t i = 1; i < arguments_.size(); ++i)
    commandLine += " " + updater::quoteWindowsArgument(arguments_[i]);
  auto wide = toWide(commandLine);
  if (!wide) return std::unexpected(std::string("the command line is not valid text"));
  // The new copy must become the running instance, not hand its start back
  // to this process, which is about to end.
  instanceGuard_.release();
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  // CreateProcessW may write into the command-line buffer, so it gets the string's mutable data.
  if (!CreateProcessW(executable.c_str(), wide->data(), nullptr, nullptr, FALSE, 0, nullptr,
                      nullptr, &startup, &process)) {
    return std::unexpected("cannot start " + text::toUtf8(executable.wstring()) + ": " +
                           windowsErrorText(GetLastError()));
  }
  // The new process is not waited on, so both handles are closed at once.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return {};
}

std::expected<void, std::string> Win32Platform::checkWebRuntime() {
  auto runtime = webview2::findWebRuntime();
  if (!runtime) return std::unexpected(runtime.error());
  webRuntime_ = std::move(*runtime);
  return {};
}

void Win32Platform::showErrorDialog(std::string_view message) {
  // A message that is not valid UTF-8 shows as empty text.
  const std::wstring text = toWide(message).value_or(L"");
  const std::wstring title = toWide(app::kProductName).value_or(L"");
  MessageBoxW(nullptr, text.c_str(), title.c_str(), MB_OK | MB_ICONERROR | MB_SETFOREGROUND);
}

std::expected<app::Window*, std::string> Win32Platform::createMainWindow(
    const app::WindowConfig& config, const app::PageConfig& page, app::PageHost& host) {
  // Normally the runtime is found at start; this finds it here if that has not happened.
  if (!webRuntime_) {
    if (auto runtime = checkWebRuntime(); !runtime) return std::unexpected(runtime.error());
  }
  auto window = win32::Win32MainWindow::create(config, host);
  if (!window) return std::unexpected(window.error());
  mainWindow_ = std::move(*window);
  // The icons are null if setDefaultWindowIcon has not run yet, and it sets them again when it
  // does.
  mainWindow_->setIcons(bigIcon_, smallIcon_);
  // A web view that fails after the window exists ends the app with the reason.
  auto content = WebViewContent::create(*webRuntime_, *mainWindow_, page, host,
                                        [this](const std::string& error) {
                                          // This runs later on the event-loop thread, through the
                                          // this it captures.
                                          showErrorDialog("Sevaro 无法显示界面：" + error);
                                          requestExit(1);
                                        });
  if (!content) {
    // The window is dropped when its content cannot be created, so no window is left without
    // content.
    mainWindow_.reset();
    return std::unexpected(content.error());
  }
  content_ = std::move(*content);
  mainWindow_->attachContent(content_.get());
  return mainWindow_.get();
}

single_instance::Role Win32Platform::claimSingleInstance(
    std::string_view identifier, std::function<void(const single_instance::Handover&)> onHandover) {
  return instanceGuard_.claim(identifier, instance::currentHandover(), std::move(onHandover));
}

void Win32Platform::setDefaultWindowIcon(app::PngImages images) {
  // Kept for createTrayIcon, which builds its icon from the same pictures.
  iconImages_ = images;
  if (bigIcon_) DestroyIcon(bigIcon_);
  if (smallIcon_) DestroyIcon(smallIcon_);
  bigIcon_ = iconAtSize(images, GetSystemMetrics(SM_CXICON));
  smallIcon_ = iconAtSize(images, GetSystemMetrics(SM_CXSMICON));
  if (mainWindow_) mainWindow_->setIcons(bigIcon_, smallIcon_);
}

std::expected<void, std::string> Win32Platform::createTrayIcon(const tray::IconConfig& config,
                                                               tray::IconEvents& events) {
  // iconImages_ is empty if setDefaultWindowIcon has not been called.
  auto tray = tray_icon::WindowsTray::create(config, events, iconImages_);
  if (!tray) return std::unexpected(tray.error());
  tray_ = std::move(*tray);
  notifier_.attach(tray_.get());
  return {};
}

std::expected<std::filesystem::path, std::string> Win32Platform::logFolder(
    std::string_view identifier) {
  auto folder = webview2::userDataFolder(identifier);
  if (!folder) return std::unexpected(folder.error());
  // Logs live under the same per-user folder as the web view's data.
  return std::filesystem::path(*folder) / L"logs";
}

app::UpdateBackend Win32Platform::updateBackend() {
  return {updateClient_, updateInstaller_, update::updateTarget(executable_)};
}

app::Window* Win32Platform::findWindow(std::string_view label) {
  return app::findMainWindow(mainWindow_.get(), label);
}

}  // namespace sevaro::platform::windows::host

namespace sevaro::platform {

// argc and argv are ignored; Win32Platform reads the arguments itself.
std::unique_ptr<app::Platform> makePlatform(int, char**) {
  // The arguments come from the system's UTF-16 command line, not the code page's argv.
  return std::make_unique<windows::host::Win32Platform>();
}

}  // namespace sevaro::platform
