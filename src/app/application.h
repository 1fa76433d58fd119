#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/component.h"
#include "app/context.h"
#include "app/platform.h"
#include "bridge/dispatcher.h"
#include "bridge/event_hub.h"
#include "credential/token_store.h"

namespace sevaro::app {

inline constexpr std::size_t kContextThreadStackBytes = 8 * 1024 * 1024;
inline constexpr int kExitContextFailed = 101;
inline constexpr int kExitFailure = 1;

// The host around its platform: components, the bridge, the close rule and the
// setup step.
class Application : public PageHost {
 public:
  Application(Platform& platform, AppContext context);

  // Components are initialised in the order they are added.
  void addComponent(std::unique_ptr<Component> component);

  // Creates the event loop and offers the page services, the components'
  // operations and the host commands.
  std::expected<void, std::string> build();

  // Runs once the event loop is ready: the main window (hidden), then the setup step.
  void onLoopReady();

  std::expected<assets::AssetResponse, std::string> serveAsset(std::string_view path) override;
  std::string handleBridgeMessage(const bridge::Caller& caller, std::string_view message) override;
  bool onCloseRequested(Window& window) override;
  void onResized(Window& window, LogicalSize innerSize) override;
  void onDocumentChanged() override;

 private:
  std::expected<void, std::string> setup();

  Platform& platform_;
  AppContext context_;
  bridge::Dispatcher dispatcher_;
  bridge::EventHub events_;
  credential::TokenStore tokens_;
  std::vector<std::unique_ptr<Component>> components_;
};

using ContextBuilder = std::function<std::expected<AppContext, std::string>()>;

// Start-up in order: the context on a thread with an 8 MiB stack, the components,
// the application, then the event loop until an exit is requested. Returns the
// process exit status.
int runHost(Platform& platform, const ContextBuilder& buildContext);

}  // namespace sevaro::app
