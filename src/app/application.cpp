/*
 * Builds the desktop host around a Platform. Application wires the bridge dispatcher, event
 * emitter, token store, log, updater, tray and desktop services from the platform's backends, and
 * passes window and page callbacks on to them. runHost sets the order: build the context on a
 * large-stack thread, claim the single instance, register every bridge operation with build, then
 * run the event loop. The loop's ready callback creates the main window and the tray.
 */
#include "app/application.h"

#include <iostream>
#include <optional>

#include "app/application_operations.h"
#include "app/identity.h"
#include "app/window_operations.h"
#include "bridge/wire.h"

namespace sevaro::app {

namespace {

// The config is taken by value and returned with only its target replaced.
updater::UpdateConfig forTarget(updater::UpdateConfig config, updater::Target target) {
  config.target = std::move(target);
  return config;
}

// An empty optional means there is no log file; writeLog then reports the folder error on every
// call.
std::optional<log::RotatingLog> openLog(
    const std::expected<std::filesystem::path, std::string>& folder) {
  if (!folder) return std::nullopt;
  return std::make_optional<log::RotatingLog>(*folder, std::string(kLogFileName));
}

}  // namespace

// Members are initialised in declaration order, and log_ reads logFolder_, so logFolder_ must be
// declared first. The lambdas that capture this only reach events_, trayWindow_ and platform_ when
// called later, not during construction.
Application::Application(Platform& platform, AppContext context)
    : platform_(platform),
      context_(std::move(context)),
      dispatcher_(
          context_.page.appOrigin,
          [&platform](std::function<void()> task) { platform.postToEventLoop(std::move(task)); }),
      events_(std::string(kMainWindowLabel),
              [this](const std::string& message) {
                // Events go only to the main window; when it does not exist, the message is
                // dropped.
                if (Window* window = platform_.windows().findWindow(kMainWindowLabel)) {
                  window->deliverEvent(message);
                }
              }),
      tokens_(platform.credentialBackend(),
              {.service = std::string(kIdentifier),
               .comment = std::string(kProductName) + " token store " + std::string(kVersion)}),
      logFolder_(platform.logFolder(kIdentifier)),
      log_(openLog(logFolder_)),
      updates_(
          forTarget(context_.update, platform.updateBackend().target),
          platform.updateBackend().client, platform.updateBackend().installer,
          [&platform](std::function<void()> task) { platform.postToEventLoop(std::move(task)); },
          {.progress =
               [this](const bridge::Json& event) {
                 events_.emit(bridge::event::kUpdaterDownload, event);
               },
           .finish =
               [this](const updater::InstallOutcome& outcome) { return finishUpdate(outcome); },
           .log = [this](const std::string& line) { writeLog("updater", line); }}),
      trayWindow_(platform.windows()),
      trayIcon_([this] { return trayWindow_.find(); },
                [&platform] { platform.requestExit(kExitQuit); }),
      desktop_(platform.desktopBackend().notifier, platform.desktopBackend().saveDialog,
               platform.desktopBackend().printer, [this](const std::string& key) {
                 // The page opens what the notice is about once the window is in front.
                 tray::revealMainWindow(trayWindow_.find());
                 events_.emit(bridge::event::kNoticeActivated, {{"key", key}});
               }) {}

single_instance::Role Application::claimSingleInstance() {
  // A later start brings this instance's window to the front; what it was given is ignored.
  return platform_.claimSingleInstance(kIdentifier, [this](const single_instance::Handover&) {
    tray::revealMainWindow(trayWindow_.find());
  });
}

std::expected<void, std::string> Application::build() {
  // The event loop must exist before any operation is registered. The first failing step ends the
  // build with its error, and the later operations stay unregistered.
  if (auto loop = platform_.createEventLoop(); !loop) return loop;
  if (auto added = addApplicationOperations(dispatcher_, platform_); !added) return added;
  if (auto added = addWindowOperations(dispatcher_, platform_.windows(), context_.mainWindow);
      !added) {
    return added;
  }
  if (auto added = events_.addOperations(dispatcher_); !added) return added;
  if (auto added = updates_.addOperations(dispatcher_); !added) return added;
  if (auto added = desktop_.addOperations(dispatcher_); !added) return added;
  return tokens_.addOperations(dispatcher_);
}

void Application::onLoopReady() {
  // Each failure here shows or prints the reason and asks the loop to exit with kExitFailure,
  // since there is no caller to return an error to.
  if (auto runtime = platform_.checkWebRuntime(); !runtime) {
    platform_.showErrorDialog(runtime.error());
    platform_.requestExit(kExitFailure);
    return;
  }
  platform_.setDefaultWindowIcon(context_.icon);
  if (auto window = platform_.createMainWindow(context_.mainWindow, context_.page, *this);
      !window) {
    std::cerr << "error while running the application: " << window.error() << '\n';
    platform_.requestExit(kExitFailure);
    return;
  }
  // setup runs only after the main window exists, because it looks that window up to center it.
  if (auto ready = setup(); !ready) {
    std::cerr << "Failed to setup app: " << ready.error() << '\n';
    platform_.requestExit(kExitFailure);
  }
}

std::expected<void, std::string> Application::setup() {
  if (Window* window = platform_.windows().findWindow(kMainWindowLabel)) {
    (void)window->center();  // a window left where the platform put it is still usable
  }
  return platform_.createTrayIcon({.id = kIdentifier, .title = kProductName}, trayIcon_);
}

std::expected<assets::AssetResponse, std::string> Application::serveAsset(std::string_view path) {
  return context_.assets.serve(path);
}

void Application::handleBridgeMessage(const bridge::Caller& caller, std::string_view message,
                                      const bridge::Respond& respond) {
  dispatcher_.handleMessage(caller, message, respond);
}

std::expected<void, std::string> Application::finishUpdate(const updater::InstallOutcome& outcome) {
  // For StartNewCopy the new executable is started first. If that fails, the error is returned and
  // no exit is requested, so the running copy stays open. Any other outcome goes straight to an
  // exit with status 0.
  if (outcome.next == updater::InstallOutcome::Next::StartNewCopy) {
    if (auto started = platform_.startNewCopy(outcome.executable); !started) {
      return std::unexpected("the update is installed but did not start: " + started.error() +
                             "; it runs at the next start");
    }
  }
  platform_.requestExit(0);
  return {};
}

void Application::writeLog(std::string_view source, const std::string& line) {
  // Secrets are redacted before the line reaches stderr or the file, and every record goes to
  // stderr even when the file write succeeds.
  const std::string record = "[" + std::string(source) + "] " + log::redactSecrets(line);
  std::cerr << record << '\n';
  if (!log_) {
    std::cerr << "no log file: " << logFolder_.error() << '\n';
    return;
  }
  if (auto written = log_->write(record); !written) {
    std::cerr << "the log was not written: " << written.error() << '\n';
  }
}

bool Application::onCloseRequested(Window& window) {
  (void)window.hide();  // the close is refused even when hiding fails
  // Returning false keeps the window alive but hidden, so revealMainWindow can bring it back
  // later.
  return false;
}

void Application::onResized(Window&, LogicalSize innerSize) {
  events_.emit(bridge::event::kWindowResized,
               {{"width", innerSize.width}, {"height", innerSize.height}});
}

void Application::onDocumentChanged() { events_.reset(); }

int runHost(Platform& platform, const ContextBuilder& buildContext) {
  std::optional<std::expected<AppContext, std::string>> built;
  // The context is built on a thread with kContextThreadStackBytes of stack. Exceptions are caught
  // there and turned into an error, so none escapes the thread.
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
  // built stays empty if the task never ran. Both that case and an error exit with
  // kExitContextFailed, and the message adds the error only when there is one.
  if (!built || !*built) {
    std::cerr << "the generated context failed during creation"
              << (built ? ": " + built->error() : std::string()) << '\n';
    return kExitContextFailed;
  }

  Application app(platform, std::move(**built));
  // The single-instance claim comes before build, so a handed-over start exits with
  // kExitHandedOver without registering operations or creating a loop.
  if (app.claimSingleInstance() == single_instance::Role::HandedOver) return kExitHandedOver;
  if (auto ready = app.build(); !ready) {
    std::cerr << "error while building the application: " << ready.error() << '\n';
    return kExitFailure;
  }
  // The loop's exit code becomes runHost's result, and onLoopReady runs once the loop is up.
  return platform.runEventLoop([&app] { app.onLoopReady(); });
}

}  // namespace sevaro::app
