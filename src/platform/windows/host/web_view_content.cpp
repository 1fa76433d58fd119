/*
 * Creates the main window's web view content. It finds the per-user data folder and builds browser
 * arguments that trust the development certificate when the build carries one. It then starts the
 * page asynchronously. Errors met before the start are returned, and a later failure of the start
 * reaches onFailed.
 */
#include "platform/windows/host/web_view_content.h"

#include <iostream>

#include "app/identity.h"
#include "build_config.h"
#include "platform/windows/webview2/dev_trust.h"

namespace sevaro::platform::windows::host {

std::expected<std::unique_ptr<WebViewContent>, std::string> WebViewContent::create(
    const webview2::InstalledRuntime& runtime, win32::Win32MainWindow& window,
    const app::PageConfig& page, app::PageHost& host,
    std::function<void(const std::string&)> onFailed) {
  auto folder = webview2::userDataFolder(app::kIdentifier);
  if (!folder) return std::unexpected(folder.error());
  // Development builds trust the local service's certificate, as on Linux;
  // release builds the system's authorities only.
  std::wstring browserArguments;
  if (!build::kDevTrustCertPem.empty()) {
    auto trust = webview2::trustCertificateArgument(build::kDevTrustCertPem);
    if (trust) {
      browserArguments = std::move(*trust);
    } else {
      // A certificate that cannot be turned into an argument is only logged, and the web view
      // starts without it.
      std::cerr << "sevaro: " << trust.error() << '\n';
    }
  }
  // The constructor is private, so make_unique cannot reach it.
  std::unique_ptr<WebViewContent> content(new WebViewContent(window.handle(), page, host));
  content->page_.start(runtime, *folder, std::move(browserArguments),
                       [onFailed = std::move(onFailed)](std::expected<void, std::string> ready) {
                         // Readiness itself is not reported, only a failure.
                         if (!ready) onFailed(ready.error());
                       });
  return content;
}

}  // namespace sevaro::platform::windows::host
