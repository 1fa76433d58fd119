#include "app/application.h"

#include <iostream>
#include <optional>

#include "app/host_commands.h"
#include "app/page_services.h"
#include "app/process_control.h"

namespace sevaro::app {

Application::Application(Platform& platform, AppContext context)
    : platform_(platform),
      context_(std::move(context)),
      dispatcher_(context_.page.appOrigin),
      events_([this](const std::string& message) {
        if (Window* window = platform_.windows().findWindow(kMainWindowLabel)) {
          window->deliverEvent(message);
        }
      }),
      tokens_(platform.credentialBackend()) {}

void Application::addComponent(std::unique_ptr<Component> component) {
  components_.push_back(std::move(component));
}

std::expected<void, std::string> Application::build() {
  if (auto loop = platform_.createEventLoop(); !loop) return loop;
  if (auto added = addPageServices(dispatcher_, platform_.windows(), context_.mainWindow); !added) {
    return added;
  }
  if (auto added = events_.addHandlers(dispatcher_); !added) return added;
  for (auto& component : components_) {
    if (auto ready = component->initialize(dispatcher_); !ready) {
      return std::unexpected(std::string(component->name()) + ": " + ready.error());
    }
  }
  return addHostCommands(dispatcher_, tokens_, platform_.windows());
}

void Application::onLoopReady() {
  if (auto runtime = platform_.checkWebRuntime(); !runtime) {
    platform_.showErrorDialog(runtime.error());
    platform_.requestExit(kExitFailure);
    return;
  }
  if (auto window = platform_.createMainWindow(context_.mainWindow, context_.page, *this);
      !window) {
    std::cerr << "error while running the application: " << window.error() << '\n';
    platform_.requestExit(kExitFailure);
    return;
  }
  if (auto ready = setup(); !ready) {
    std::cerr << "Failed to setup app: " << ready.error() << '\n';
    platform_.requestExit(kExitFailure);
  }
}

std::expected<void, std::string> Application::setup() {
  if (Window* window = platform_.windows().findWindow(kMainWindowLabel)) {
    (void)window->center();  // a window left where the platform put it is still usable
  }
  return {};
}

std::expected<assets::AssetResponse, std::string> Application::serveAsset(std::string_view path) {
  return context_.assets.serve(path);
}

std::string Application::handleBridgeMessage(const bridge::Caller& caller,
                                             std::string_view message) {
  return dispatcher_.handleMessage(caller, message);
}

bool Application::onCloseRequested(Window& window) {
  (void)window.hide();  // the close is refused even when hiding fails
  return false;
}

void Application::onResized(Window&, LogicalSize innerSize) {
  events_.emit("window:resized", {{"width", innerSize.width}, {"height", innerSize.height}});
}

void Application::onDocumentChanged() { events_.reset(); }

int runHost(Platform& platform, const ContextBuilder& buildContext) {
  std::optional<std::expected<AppContext, std::string>> built;
  auto thread = platform.runOnThreadWithStack(kContextThreadStackBytes, [&] {
    try {
      built.emplace(buildContext());
    } catch (const std::exception& e) {
      built.emplace(std::unexpected(std::string(e.what())));
    }
  });
  if (!thread) {
    std::cerr << "unable to create thread with 8MiB stack: " << thread.error() << '\n';
    return kExitFailure;
  }
  if (!built || !*built) {
    std::cerr << "the generated context failed during creation"
              << (built ? ": " + built->error() : std::string()) << '\n';
    return kExitContextFailed;
  }

  Application app(platform, std::move(**built));
  // Start-up components in initialisation order.
  app.addComponent(std::make_unique<ProcessControl>(platform));

  if (auto ready = app.build(); !ready) {
    std::cerr << "error while building the application: " << ready.error() << '\n';
    return kExitFailure;
  }
  return platform.runEventLoop([&app] { app.onLoopReady(); });
}

}  // namespace sevaro::app
