#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/platform.h"
#include "platform/windows/webview2/runtime_loader.h"
#include "platform/windows/webview2/web_view_page.h"
#include "platform/windows/win32/win32_main_window.h"

namespace sevaro::platform::windows::host {

// The main window's content: the WebView2 page, created asynchronously.
class WebViewContent : public win32::WindowContent {
 public:
  // Starts creating the web view of `runtime` in `window`; `onFailed` gets the
  // reason when that fails later, on the event-loop thread.
  static std::expected<std::unique_ptr<WebViewContent>, std::string> create(
      const webview2::InstalledRuntime& runtime, win32::Win32MainWindow& window,
      const app::PageConfig& page, app::PageHost& host,
      std::function<void(const std::string&)> onFailed);

  void setBounds(const RECT& bounds) override { page_.setBounds(bounds); }
  void focus() override { page_.focus(); }
  void parentMoved() override { page_.parentMoved(); }
  void deliverEvent(const std::string& message) override { page_.deliverEvent(message); }
  std::expected<void, std::string> showPrintUI() { return page_.showPrintUI(); }

 private:
  WebViewContent(HWND parent, const app::PageConfig& page, app::PageHost& host)
      : page_(parent, page, host) {}

  webview2::WebViewPage page_;
};

}  // namespace sevaro::platform::windows::host
