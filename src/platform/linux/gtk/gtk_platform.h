/*
 * Implements app::Platform for Linux with GTK and WebKitGTK. It owns the event loop, the main
 * window with its WebContent, the tray icon and the desktop services handed out through the
 * backend getters. createEventLoop must succeed before runEventLoop. runEventLoop runs onReady
 * once at high idle priority, then gtk_main, and on return drops the tray, window and content and
 * releases the single-instance guard. The save dialog and printer read mainWindow_ only when
 * called, so they can be built before any window exists.
 */
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/platform.h"
#include "platform/linux/gtk/desktop_dialogs.h"
#include "platform/linux/gtk/gtk_main_window.h"
#include "platform/linux/gtk/web_content.h"
#include "platform/linux/instance/unix_instance_guard.h"
#include "platform/linux/notifications/freedesktop_notifier.h"
#include "platform/linux/secret_service/secret_service_store.h"
#include "platform/linux/tray_icon/linux_tray.h"
#include "platform/linux/update/curl_https_client.h"
#include "platform/linux/update/executable_installer.h"

namespace sevaro::platform::linux_os::gtk {

class GtkPlatform : public app::Platform, public app::WindowFinder {
 public:
  GtkPlatform(int argc, char** argv);
  ~GtkPlatform() override;

  std::expected<void, std::string> runOnThreadWithStack(std::size_t stackBytes,
                                                        const std::function<void()>& work) override;
  std::expected<void, std::string> createEventLoop() override;
  // Returns the code from the first requestExit, or zero when none came.
  int runEventLoop(const std::function<void()>& onReady) override;
  void requestExit(int code) override;
  // The task is moved to the heap and runs once at default priority; the idle source's destroy
  // callback then frees it.
  void postToEventLoop(std::function<void()> task) override;
  std::expected<void, std::string> restart() override;
  // Releases the instance guard before spawning, even when the spawn then fails, and passes on
  // every argument after the program name.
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
  // $XDG_STATE_HOME/<identifier> ($HOME/.local/state/<identifier> without it).
  std::expected<std::filesystem::path, std::string> logFolder(std::string_view identifier) override;

  app::Window* findWindow(std::string_view label) override;

 private:
  // The full argv, with the program name at index zero.
  std::vector<std::string> arguments_;
  // Read at start: once an update has replaced the file, the system reports
  // this process's executable as deleted.
  std::filesystem::path executable_;
  bool drivenByWebDriver_ = false;
  int exitCode_ = 0;
  bool exitRequested_ = false;
  secret_service::SecretServiceStore credentials_;
  update::CurlHttpsClient updateClient_;
  update::ExecutableInstaller updateInstaller_;
  instance::UnixInstanceGuard instanceGuard_;
  notifications::FreedesktopNotifier notifier_;
  GtkSaveDialog saveDialog_;
  WebViewPrinter printer_;
  std::unique_ptr<tray_icon::LinuxTray> tray_;
  std::unique_ptr<WebContent> content_;
  // Declared after content_, which the window refers to; the destructor and runEventLoop still
  // reset tray, window and content explicitly in that order.
  std::unique_ptr<GtkMainWindow> mainWindow_;
};

}  // namespace sevaro::platform::linux_os::gtk
