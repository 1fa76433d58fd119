#include "platform/windows/host/web_view_content.h"

#include "app/identity.h"

namespace sevaro::platform::windows::host {

std::expected<std::unique_ptr<WebViewContent>, std::string> WebViewContent::create(
    const webview2::InstalledRuntime& runtime, win32::Win32MainWindow& window,
    const app::PageConfig& page, app::PageHost& host,
    std::function<void(const std::string&)> onFailed) {
  auto folder = webview2::userDataFolder(app::kIdentifier);
  if (!folder) return std::unexpected(folder.error());
  std::unique_ptr<WebViewContent> content(new WebViewContent(window.handle(), page, host));
  content->page_.start(runtime, *folder,
                       [onFailed = std::move(onFailed)](std::expected<void, std::string> ready) {
                         if (!ready) onFailed(ready.error());
                       });
  return content;
}

}  // namespace sevaro::platform::windows::host
