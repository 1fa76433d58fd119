/*
 * A test double for the host's platform and its window finder. Each call the host makes appends a
 * short label to `steps`, and the arguments worth checking are kept in public fields. A non-empty
 * `threadError`, `loopError`, `runtimeError` or `trayError` makes the matching call fail with that
 * text. Work and the event loop run on the caller's thread: runOnThreadWithStack runs the work at
 * once, and runEventLoop calls onReady and then whileRunning before it returns. Tasks the host
 * posts wait in `loop` until the test drives it. The window and backends handed out are members of
 * this object.
 */
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/platform.h"
#include "fakes/fake_credential_backend.h"
#include "fakes/fake_desktop.h"
#include "fakes/fake_loop.h"
#include "fakes/fake_update_backend.h"
#include "fakes/fake_window.h"

namespace sevaro::testing {

// Records the start-up steps the host asks of its platform. Its event loop runs
// only while a test drives `loop`.
class FakePlatform : public app::Platform, public app::WindowFinder {
 public:
  // Labels in call order, such as "thread", "event loop", "run" or "exit 3", so the order of
  // start-up steps can be checked.
  std::vector<std::string> steps;
  std::size_t threadStackBytes = 0;
  std::string threadError;
  std::string loopError;
  std::string runtimeError;
  std::string dialogMessage;
  // Empty until requestExit is called; runEventLoop returns it, or 0 when it is still empty.
  std::optional<int> exitCode;
  bool restarted = false;
  std::optional<std::filesystem::path> startedCopy;
  FakeWindow window;
  bool windowCreated = false;
  // Points at the caller's config, so it is only valid while that config lives.
  const app::WindowConfig* createdConfig = nullptr;
  app::PageHost* host = nullptr;
  FakeCredentialBackend credentials;
  FakeHttpsClient updateClient;
  FakeInstaller updateInstaller;
  FakeNotifier notifier;
  FakeSaveDialog saveDialog;
  FakePrinter printer;
  std::filesystem::path logRoot;
  FakeLoop loop;
  // Runs inside the event loop, after the loop became ready.
  std::function<void()> whileRunning;
  single_instance::Role role = single_instance::Role::Running;
  // Kept from claimSingleInstance, so a test can call the host's hand-over callback itself.
  std::function<void(const single_instance::Handover&)> onHandover;
  std::size_t iconImageCount = 0;
  std::string trayError;
  tray::IconEvents* trayEvents = nullptr;
  std::string trayTooltip;

  // No thread is made: the stack size is only stored, and the work runs on the calling thread, and
  // only when `threadError` is empty.
  std::expected<void, std::string> runOnThreadWithStack(
      std::size_t stackBytes, const std::function<void()>& work) override {
    steps.push_back("thread");
    threadStackBytes = stackBytes;
    if (!threadError.empty()) return std::unexpected(threadError);
    work();
    return {};
  }
  std::expected<void, std::string> createEventLoop() override {
    steps.push_back("event loop");
    if (!loopError.empty()) return std::unexpected(loopError);
    return {};
  }
  // Returns as soon as whileRunning returns. Tasks posted meanwhile stay queued in `loop` unless
  // whileRunning runs it.
  int runEventLoop(const std::function<void()>& onReady) override {
    steps.push_back("run");
    onReady();
    if (whileRunning) whileRunning();
    return exitCode.value_or(0);
  }
  // Stops nothing. If whileRunning calls requestExit(3), `steps` gains "exit 3" and runEventLoop
  // returns 3.
  void requestExit(int code) override {
    steps.push_back("exit " + std::to_string(code));
    exitCode = code;
  }
  void postToEventLoop(std::function<void()> task) override { loop.post(std::move(task)); }
  std::expected<void, std::string> restart() override {
    steps.push_back("restart");
    restarted = true;
    return {};
  }
  // Only the path is stored; no process is started.
  std::expected<void, std::string> startNewCopy(const std::filesystem::path& executable) override {
    steps.push_back("start new copy");
    startedCopy = executable;
    return {};
  }
  std::expected<void, std::string> checkWebRuntime() override {
    steps.push_back("web runtime");
    if (!runtimeError.empty()) return std::unexpected(runtimeError);
    return {};
  }
  void showErrorDialog(std::string_view message) override {
    steps.push_back("dialog");
    dialogMessage = message;
  }
  // The page config is ignored. Each call returns the same `window` and sets `windowCreated`,
  // which findWindow needs.
  std::expected<app::Window*, std::string> createMainWindow(const app::WindowConfig& config,
                                                            const app::PageConfig&,
                                                            app::PageHost& pageHost) override {
    steps.push_back("main window");
    windowCreated = true;
    createdConfig = &config;
    host = &pageHost;
    return &window;
  }
  app::WindowFinder& windows() override { return *this; }
  single_instance::Role claimSingleInstance(
      std::string_view, std::function<void(const single_instance::Handover&)> handover) override {
    steps.push_back("single instance");
    onHandover = std::move(handover);
    return role;
  }
  void setDefaultWindowIcon(app::PngImages images) override {
    steps.push_back("icon");
    iconImageCount = images.size();
  }
  std::expected<void, std::string> createTrayIcon(const tray::IconConfig& config,
                                                  tray::IconEvents& events) override {
    steps.push_back("tray");
    if (!trayError.empty()) return std::unexpected(trayError);
    trayEvents = &events;
    trayTooltip = config.tooltip;
    return {};
  }
  credential::CredentialBackend& credentialBackend() override { return credentials; }
  // The clients are this object's members; the three strings are fixed for every test.
  app::UpdateBackend updateBackend() override {
    return {updateClient, updateInstaller, {"linux", "x86_64", "bin"}};
  }
  app::DesktopBackend desktopBackend() override { return {notifier, saveDialog, printer}; }
  // The log goes to `logRoot`/<identifier>; none when it is empty.
  std::expected<std::filesystem::path, std::string> logFolder(
      std::string_view identifier) override {
    if (logRoot.empty()) return std::unexpected(std::string("no log folder in this test"));
    return logRoot / identifier;
  }
  // Finds the window under "main" only after createMainWindow has run.
  app::Window* findWindow(std::string_view label) override {
    return windowCreated && label == "main" ? &window : nullptr;
  }
};

}  // namespace sevaro::testing
