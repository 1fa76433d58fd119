#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "app/platform.h"
#include "platform/linux/glib/glib_ptr.h"

namespace sevaro::platform::linux_os::gtk {

// The web context shared by the app's web views: persistent data folders, the
// asset scheme, the bridge scripts and message handler, and in test builds the
// WebDriver automation hooks.
class WebContent {
 public:
  struct Hooks {
    // URI of the main window's page, for checking bridge callers.
    std::function<std::string()> currentPageUri;
    // Gives the main window a web view controlled by WebDriver; returns it.
    std::function<WebKitWebView*()> createAutomationView;
  };

  WebContent(const app::PageConfig& page, app::PageHost& host, Hooks hooks);
  ~WebContent();
  WebContent(const WebContent&) = delete;
  WebContent& operator=(const WebContent&) = delete;

  // A new (floating) web view with the app's settings and scripts.
  WebKitWebView* createView(bool controlledByAutomation) const;

  const app::PageConfig& page() const { return page_; }

 private:
  static void onSchemeRequest(WebKitURISchemeRequest* request, gpointer self);
  static gboolean onScriptMessage(WebKitUserContentManager* manager, JSCValue* message,
                                  WebKitScriptMessageReply* reply, gpointer self);
  static void onAutomationStarted(WebKitWebContext* context, WebKitAutomationSession* session,
                                  gpointer self);
  static WebKitWebView* onCreateAutomationView(WebKitAutomationSession* session, gpointer self);

  void addScripts();

  const app::PageConfig& page_;
  app::PageHost& host_;
  Hooks hooks_;
  glib::GObjectPtr<WebKitWebContext> context_;
  glib::GObjectPtr<WebKitUserContentManager> userContent_;
  glib::GObjectPtr<WebKitSettings> settings_;
};

// The script world of the bridge transport; the page's own scripts cannot reach it.
inline constexpr const char* kBridgeWorld = "sevaro-bridge";

}  // namespace sevaro::platform::linux_os::gtk
