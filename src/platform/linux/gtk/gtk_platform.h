#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/platform.h"
#include "platform/gtk/gtk_main_window.h"
#include "platform/gtk/web_content.h"
#include "platform/linux/curl_https_client.h"
#include "platform/linux/executable_installer.h"
#include "platform/linux_tray/linux_tray.h"
#include "platform/secret_service/secret_service_store.h"
#include "platform/unix_instance/unix_instance_guard.h"

namespace sevaro::platform::gtk {

class GtkPlatform : public app::Platform, public app::WindowFinder {
 public:
  GtkPlatform(int argc, char** argv);
  ~GtkPlatform() override;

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

  app::Window* findWindow(std::string_view label) override;

 private:
  std::vector<std::string> arguments_;
  // Read at start: once an update has replaced the file, the system reports
  // this process's executable as deleted.
  std::filesystem::path executable_;
  bool drivenByWebDriver_ = false;
  int exitCode_ = 0;
  bool exitRequested_ = false;
  secret_service::SecretServiceStore credentials_;
  linux_os::CurlHttpsClient updateClient_;
  linux_os::ExecutableInstaller updateInstaller_;
  unix_instance::UnixInstanceGuard instanceGuard_;
  std::unique_ptr<linux_tray::LinuxTray> tray_;
  std::unique_ptr<WebContent> content_;
  std::unique_ptr<GtkMainWindow> mainWindow_;
};

}  // namespace sevaro::platform::gtk
