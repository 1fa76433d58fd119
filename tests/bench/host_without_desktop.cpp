// Benchmark build of the host as it was before the single-instance guard and the
// notification-area icon: the same program, whose platform neither claims the
// instance nor creates the icon. scripts/bench/desktop compares its start-up
// with the real host's in one run.

#include "app/application.h"
#include "app/context.h"
#include "assets/embedded.h"
#include "build_config.h"
#include "platform/platform_factory.h"

namespace {

using namespace sevaro;

// The real platform with the guard and the icon left out.
class WithoutDesktop : public app::Platform {
 public:
  explicit WithoutDesktop(std::unique_ptr<app::Platform> real) : real_(std::move(real)) {}

  single_instance::Role claimSingleInstance(
      std::string_view, std::function<void(const single_instance::Handover&)>) override {
    return single_instance::Role::Running;
  }
  std::expected<void, std::string> createTrayIcon(const tray::IconConfig&,
                                                  tray::IconEvents&) override {
    return {};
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

 private:
  std::unique_ptr<app::Platform> real_;
};

}  // namespace

int main(int argc, char** argv) {
  WithoutDesktop platform(platform::makePlatform(argc, argv));
  return app::runHost(platform, [] {
    return app::buildContext({
        .assets = assets::embeddedAssets(),
        .inlineScriptHashes = assets::embeddedInlineScriptHashes(),
        .serviceHost = build::kServiceHost,
        .devServer = build::kDevServer,
        .icon = assets::embeddedAppIcon(),
    });
  });
}
