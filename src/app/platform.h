#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "app/window.h"
#include "app/window_config.h"
#include "assets/asset_server.h"
#include "bridge/dispatcher.h"
#include "credential/credential_backend.h"
#include "desktop/desktop_services.h"
#include "updater/https_client.h"
#include "updater/installer.h"
#include "updater/target.h"
#include "single_instance/handover.h"
#include "tray/tray.h"

namespace sevaro::app {

// An image in PNG form, and one picture at several sizes.
using PngImage = std::span<const unsigned char>;
using PngImages = std::span<const PngImage>;

// How the page is loaded into the main window.
struct PageConfig {
  std::string startUrl;
  std::string appOrigin;  // the only origin whose main frame may use the bridge
  // Policy that the page gets from the host when it is not served from the
  // embedded assets (development server); empty otherwise.
  std::string injectedPolicy;
};

// What the window and web-view platform asks of the host; called on the event-loop thread.
class PageHost {
 public:
  virtual ~PageHost() = default;
  virtual std::expected<assets::AssetResponse, std::string> serveAsset(std::string_view path) = 0;
  // Answers one bridge message through `respond`, exactly once and on the
  // event-loop thread, now or later.
  virtual void handleBridgeMessage(const bridge::Caller& caller, std::string_view message,
                                   const bridge::Respond& respond) = 0;
  // The user or the page asked the window to close; false refuses the close.
  virtual bool onCloseRequested(Window& window) = 0;
  virtual void onResized(Window& window, LogicalSize innerSize) = 0;
  // The web view committed a new document.
  virtual void onDocumentChanged() = 0;
};

// What the update service needs of the platform: its transfers, its
// installer and what this build is.
struct UpdateBackend {
  updater::HttpsClient& client;
  updater::Installer& installer;
  updater::Target target;
};

// The desktop services the page may use: notifications, the save dialog and
// printing of the main window's page.
struct DesktopBackend {
  desktop::Notifier& notifier;
  desktop::SaveDialog& saveDialog;
  desktop::PagePrinter& printer;
};

// The window and web-view platform, the event loop and the process.
class Platform {
 public:
  virtual ~Platform() = default;

  // Runs `work` on a new thread with a stack of `stackBytes` and waits for it.
  // Fails with the operating system's error when the thread cannot start.
  virtual std::expected<void, std::string> runOnThreadWithStack(
      std::size_t stackBytes, const std::function<void()>& work) = 0;

  virtual std::expected<void, std::string> createEventLoop() = 0;
  // Runs the loop, calling `onReady` once it runs; returns the exit code.
  virtual int runEventLoop(const std::function<void()>& onReady) = 0;
  virtual void requestExit(int code) = 0;
  // Runs `task` on the event-loop thread soon; callable from any thread. Tasks
  // posted after the loop has ended never run.
  virtual void postToEventLoop(std::function<void()> task) = 0;
  // Starts the program again with the same arguments; the caller then exits.
  virtual std::expected<void, std::string> restart() = 0;
  // Starts `executable` (a new version of the program) with this process's
  // arguments; the caller then exits.
  virtual std::expected<void, std::string> startNewCopy(
      const std::filesystem::path& executable) = 0;

  // Whether the web view can start; the error is the message for the user.
  virtual std::expected<void, std::string> checkWebRuntime() = 0;
  virtual void showErrorDialog(std::string_view message) = 0;

  virtual std::expected<Window*, std::string> createMainWindow(const WindowConfig& config,
                                                               const PageConfig& page,
                                                               PageHost& host) = 0;
  virtual WindowFinder& windows() = 0;

  // Becomes the one running instance of `identifier`, or hands this start over
  // to the instance that runs already. The running instance gets later starts'
  // hand-overs through `onHandover`, on the event-loop thread.
  virtual single_instance::Role claimSingleInstance(
      std::string_view identifier,
      std::function<void(const single_instance::Handover&)> onHandover) = 0;
  // The icon of every window and of the notification area, at several sizes.
  virtual void setDefaultWindowIcon(PngImages images) = 0;
  // Puts up the notification-area icon for the rest of the process, with the
  // default window icon. Where the desktop has no notification area it says so
  // once in the log and succeeds.
  virtual std::expected<void, std::string> createTrayIcon(const tray::IconConfig& config,
                                                          tray::IconEvents& events) = 0;

  virtual credential::CredentialBackend& credentialBackend() = 0;
  virtual UpdateBackend updateBackend() = 0;
  virtual DesktopBackend desktopBackend() = 0;
  // Where the program's log for administrators lies for `identifier` (the
  // folder need not exist yet); fails when the system names no such place.
  virtual std::expected<std::filesystem::path, std::string> logFolder(
      std::string_view identifier) = 0;
};

}  // namespace sevaro::app
