// Benchmark build of the host as it was before the single-instance guard and the
// notification-area icon: the same program, whose platform neither claims the
// instance nor creates the icon. scripts/bench/desktop compares its start-up
// with the real host's in one run. With the argument --timed it runs both, as
// the host does, and prints to standard error how long each kept the main thread
// ("desktop_us=<claim>,<icon>"); the icon's bus traffic runs later on the loop.

#include <chrono>
#include <cstdio>
#include <cstring>

#include "app/application.h"
#include "app/context.h"
#include "assets/embedded.h"
#include "build_config.h"
#include "platform/platform_factory.h"
#include "updater/update_key.h"

namespace {

using namespace sevaro;

// The real platform with the guard and the icon left out.
class WithoutDesktop : public app::Platform {
 public:
  WithoutDesktop(std::unique_ptr<app::Platform> real, bool timed)
      : real_(std::move(real)), timed_(timed) {}

  single_instance::Role claimSingleInstance(
      std::string_view identifier,
      std::function<void(const single_instance::Handover&)> onHandover) override {
    if (!timed_) return single_instance::Role::Running;
    const auto started = Clock::now();
    const auto role = real_->claimSingleInstance(identifier, std::move(onHandover));
    claimUs_ = microsecondsSince(started);
    return role;
  }
  std::expected<void, std::string> createTrayIcon(const tray::IconConfig& config,
                                                  tray::IconEvents& events) override {
    if (!timed_) return {};
    const auto started = Clock::now();
    auto created = real_->createTrayIcon(config, events);
    std::fprintf(stderr, "desktop_us=%lld,%lld\n", claimUs_, microsecondsSince(started));
    return created;
  }

  std::expected<void, std::string> runOnThreadWithStack(
      std::size_t stackBytes, const std::function<void()>& work) override {
    return real_->runOnThreadWithStack(stackBytes, work);
  }
  std::expected<void, std::string> createEventLoop() override { return real_->createEventLoop(); }
  int runEventLoop(const std::function<void()>& onReady) override {
    return real_->runEventLoop(onReady);
  }
  void requestExit(int code) override { real_->requestExit(code); }
  void postToEventLoop(std::function<void()> task) override {
    real_->postToEventLoop(std::move(task));
  }
  std::expected<void, std::string> restart() override { return real_->restart(); }
  std::expected<void, std::string> startNewCopy(const std::filesystem::path& executable) override {
    return real_->startNewCopy(executable);
  }
  std::expected<void, std::string> checkWebRuntime() override { return real_->checkWebRuntime(); }
  void showErrorDialog(std::string_view message) override { real_->showErrorDialog(message); }
  std::expected<app::Window*, std::string> createMainWindow(const app::WindowConfig& config,
                                                            const app::PageConfig& page,
                                                            app::PageHost& host) override {
    return real_->createMainWindow(config, page, host);
  }
  app::WindowFinder& windows() override { return real_->windows(); }
  void setDefaultWindowIcon(app::PngImages images) override { real_->setDefaultWindowIcon(images); }
  credential::CredentialBackend& credentialBackend() override { return real_->credentialBackend(); }
  app::UpdateBackend updateBackend() override { return real_->updateBackend(); }
  app::DesktopBackend desktopBackend() override { return real_->desktopBackend(); }
  std::expected<std::filesystem::path, std::string> logFolder(
      std::string_view identifier) override {
    return real_->logFolder(identifier);
  }

 private:
  using Clock = std::chrono::steady_clock;
  static long long microsecondsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
  }

  std::unique_ptr<app::Platform> real_;
  bool timed_;
  long long claimUs_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const bool timed = argc > 1 && std::strcmp(argv[1], "--timed") == 0;
  WithoutDesktop platform(platform::makePlatform(argc, argv), timed);
  return app::runHost(platform, [] {
    return app::buildContext({
        .assets = assets::embeddedAssets(),
        .inlineScriptHashes = assets::embeddedInlineScriptHashes(),
        .serviceHost = build::kServiceHost,
        .updatePublicKey = updater::kUpdatePublicKey,
        .devServer = build::kDevServer,
        .icon = assets::embeddedAppIcon(),
    });
  });
}
