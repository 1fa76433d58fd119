#pragma once

// The page of the main window on WebView2: creates the web view inside a parent
// window, serves the app's origin from the embedded assets, injects the bridge
// scripts, carries bridge calls from the main frame of the app's origin to the
// host and the answers and events back, keeps the page on the app's origin and
// refuses new windows and every permission.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "app/platform.h"
#include "platform/windows/webview2/runtime_loader.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

// %LOCALAPPDATA%\<identifier>, where the web view keeps its profile.
std::expected<std::wstring, std::string> userDataFolder(std::string_view identifier);

class WebViewPage {
 public:
  // Success once the page is loading; otherwise the error text. Runs once, on
  // the thread that called start().
  using Ready = std::function<void(std::expected<void, std::string>)>;

  // `page` and `host` outlive this object; `parent` is the window the web view fills.
  WebViewPage(HWND parent, const app::PageConfig& page, app::PageHost& host);
  // Closes the web view; callbacks still pending do nothing.
  ~WebViewPage();
  WebViewPage(const WebViewPage&) = delete;
  WebViewPage& operator=(const WebViewPage&) = delete;

  // Creates environment, controller and web view asynchronously, on the
  // event-loop thread (a single-threaded COM apartment with a message loop).
  // `browserArguments` are switches for the browser process (none in release builds).
  void start(const InstalledRuntime& runtime, const std::wstring& userDataFolder,
             std::wstring browserArguments, Ready ready);

  // The web view's area in the parent's client coordinates.
  void setBounds(RECT bounds);
  void focus();
  // Tells the web view that the parent window moved (for popups such as selects).
  void parentMoved();
  // Hands a host event ({"event": ..., "payload": ...}) to the page.
  void deliverEvent(const std::string& message);
  // The URI of the main frame; empty before the page loads.
  std::string pageUri() const;
  bool ready() const;
  // Opens the web view's print preview for the page as it is (ICoreWebView2_16).
  // It answers nothing later: whether the user printed is not reported.
  std::expected<void, std::string> showPrintUI();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace sevaro::platform::windows::webview2
