#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/context.h"
#include "app/platform.h"
#include "app/tray_window.h"
#include "bridge/dispatcher.h"
#include "bridge/event_hub.h"
#include "credential/token_commands.h"
#include "desktop/desktop_commands.h"
#include "log/rotating_log.h"
#include "updater/update_commands.h"
#include "single_instance/handover.h"
#include "tray/tray.h"

namespace sevaro::app {

inline constexpr std::size_t kContextThreadStackBytes = std::size_t{8} * 1024 * 1024;
inline constexpr int kExitContextFailed = 101;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitQuit = 0;
inline constexpr int kExitHandedOver = 0;
inline constexpr std::string_view kLogFileName = "sevaro.log";

// The host around its platform: the page's operations, the close rule and the
// setup step.
class Application : public PageHost {
 public:
  Application(Platform& platform, AppContext context);

  // Before anything else: this process stays only when no other instance runs.
  single_instance::Role claimSingleInstance();

  // Creates the event loop and adds the page's operations, module by module.
  std::expected<void, std::string> build();

  // Runs once the event loop is ready: the main window (hidden), then the setup step.
  void onLoopReady();

  std::expected<assets::AssetResponse, std::string> serveAsset(std::string_view path) override;
  void handleBridgeMessage(const bridge::Caller& caller, std::string_view message,
                           const bridge::Respond& respond) override;
  bool onCloseRequested(Window& window) override;
  void onResized(Window& window, LogicalSize innerSize) override;
  void onDocumentChanged() override;

 private:
  std::expected<void, std::string> setup();
  // An update is in place: start it and end this process.
  std::expected<void, std::string> finishUpdate(const updater::InstallOutcome& outcome);
  // One record for the administrator's log, also on standard error.
  void writeLog(std::string_view source, const std::string& line);

  Platform& platform_;
  AppContext context_;
  bridge::Dispatcher dispatcher_;
  bridge::EventHub events_;
  credential::TokenCommands tokens_;
  std::expected<std::filesystem::path, std::string> logFolder_;
  // None when the platform names no folder for it.
  std::optional<log::RotatingLog> log_;
  updater::UpdateCommands updates_;  // after the event hub and the log it reports to
  TrayWindow trayWindow_;
  tray::IconBehaviour trayIcon_;
  desktop::DesktopCommands desktop_;  // after the event hub and the window it acts on
};

using ContextBuilder = std::function<std::expected<AppContext, std::string>()>;

// Start-up in order: the context on a thread with an 8 MiB stack, the
// application, then the event loop until an exit is requested. Returns the
// process exit status.
int runHost(Platform& platform, const ContextBuilder& buildContext);

}  // namespace sevaro::app
