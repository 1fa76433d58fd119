#pragma once

#include <windows.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/platform.h"
#include "platform/windows/credential_manager/windows_credential_store.h"
#include "platform/windows/host/desktop_dialogs.h"
#include "platform/windows/host/web_view_content.h"
#include "platform/windows/instance/windows_instance_guard.h"
#include "platform/windows/tray_icon/balloon_notifier.h"
#include "platform/windows/tray_icon/windows_tray.h"
#include "platform/windows/update/shell_installer.h"
#include "platform/windows/update/winhttp_client.h"
#include "platform/windows/win32/message_loop.h"
#include "platform/windows/win32/win32_main_window.h"

namespace sevaro::platform::windows::host {

// Development builds pin the local service's certificate for its host, as the
// web view trusts it; release builds trust the system's authorities only.
std::optional<update::PinnedCertificate> servicePin();

// The Windows platform: a Win32 message loop, a frameless window holding a
// WebView2 web view, Credential Manager, a named-mutex guard, the
// notification-area icon, and WinHTTP with the installer start for updates.
class Win32Platform : public app::Platform, public app::WindowFinder {
 public:
  Win32Platform();
  ~Win32Platform() override;

  std::expected<void, std::string> runOnThreadWithStack(std::size_t stackBytes,
                                                        const std::function<void()>& work) override;
  std::expected<void, std::string> createEventLoop() override;
  int runEventLoop(const std::function<void()>& onReady) override;
  void requestExit(int code) override;
  void postToEventLoop(std::function<void()> task) override;
  std::expected<void, std::string> restart() override;
  std::expected<void, std::string> startNewCopy(const std::filesystem::path& executable) override;
  std::expected<void, std::string> checkWebRuntime() override;
  void showErrorDialog(std::string_view message) override;
  std::expected<app::Window*, std::string> createMainWindow(const app::WindowConfig& config,
                                                            const app::PageConfig& page,
                                                            app::PageHost& host) override;
  app::WindowFinder& windows() override { return *this; }
  single_instance::Role claimSingleInstance(
      std::string_view identifier,
      std::function<void(const single_instance::Handover&)> onHandover) override;
  void setDefaultWindowIcon(app::PngImages images) override;
  std::expected<void, std::string> createTrayIcon(const tray::IconConfig& config,
                                                  tray::IconEvents& events) override;
  credential::CredentialBackend& credentialBackend() override { return credentials_; }
  app::UpdateBackend updateBackend() override;
  app::DesktopBackend desktopBackend() override { return {notifier_, saveDialog_, printer_}; }
  // %LOCALAPPDATA%\<identifier>\logs
  std::expected<std::filesystem::path, std::string> logFolder(std::string_view identifier) override;

  app::Window* findWindow(std::string_view label) override;

 private:
  void releaseDesktopObjects();

  std::vector<std::string> arguments_;  // UTF-8, the first is the program
  std::filesystem::path executable_;
  // Found by checkWebRuntime at start; the web view is created from it.
  std::optional<webview2::InstalledRuntime> webRuntime_;
  bool comStarted_ = false;
  win32::MessageLoop loop_;
  credential_manager::WindowsCredentialStore credentials_;
  update::WinHttpClient updateClient_{servicePin()};
  update::ShellInstaller updateInstaller_;
  instance::WindowsInstanceGuard instanceGuard_;
  tray_icon::BalloonNotifier notifier_;
  Win32SaveDialog saveDialog_;
  WebViewPrinter printer_;
  app::PngImages iconImages_;
  HICON bigIcon_ = nullptr;
  HICON smallIcon_ = nullptr;
  std::unique_ptr<tray_icon::WindowsTray> tray_;
  std::unique_ptr<win32::Win32MainWindow> mainWindow_;
  std::unique_ptr<WebViewContent> content_;
};

}  // namespace sevaro::platform::windows::host
