/*
 * Implements app::Window on GTK with one top-level GtkWindow holding one WebKit web view. The
 * window is built hidden from a WindowConfig and wired to a WebContent and a PageHost. It keeps
 * all three by reference, so each must outlive it. The static on* functions are C signal handlers
 * that get the window back through their gpointer argument. Size limits, a held pointer press and
 * the position at hide time are kept as optional state between calls. window_ or view_ can become
 * null while the object lives, so callers check exists() first.
 */
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "app/platform.h"
#include "app/window.h"
#include "app/window_config.h"
#include "platform/linux/gtk/web_content.h"

namespace sevaro::platform::linux_os::gtk {

// The main window: a GTK top-level window with one web view filling it.
class GtkMainWindow : public app::Window {
 public:
  // Creates the window hidden; `loadPage` false leaves the view empty for WebDriver.
  GtkMainWindow(const app::WindowConfig& config, WebContent& content, app::PageHost& host,
                bool loadPage);
  ~GtkMainWindow() override;
  // Copies are barred because a copy would share the raw window and view pointers and the self
  // pointer the signal handlers receive.
  GtkMainWindow(const GtkMainWindow&) = delete;
  GtkMainWindow& operator=(const GtkMainWindow&) = delete;

  // False once the GTK window is gone (WebDriver closed it).
  bool exists() const { return window_ != nullptr; }
  std::string pageUri() const;
  // Puts a web view controlled by WebDriver in place of the current one.
  WebKitWebView* replaceViewForAutomation();
  GtkWindow* gtkWindow() const { return window_; }
  WebKitWebView* webView() const { return view_; }

  std::string_view label() const override { return config_.label; }
  app::WindowResult show() override;
  app::WindowResult hide() override;
  app::WindowResult requestClose() override;
  app::WindowResult minimize() override;
  app::WindowResult unminimize() override;
  app::WindowResult maximize() override;
  app::WindowResult unmaximize() override;
  app::WindowResult focus() override;
  app::WindowResult center() override;
  app::WindowResult setInnerSize(app::LogicalSize size) override;
  app::WindowResult setMinInnerSize(std::optional<app::LogicalSize> size) override;
  app::WindowResult setMaxInnerSize(std::optional<app::LogicalSize> size) override;
  app::WindowResult setResizable(bool resizable) override;
  app::WindowResult startDragging() override;

  bool isVisible() const override;
  bool isMaximized() const override;
  bool isMinimized() const override;
  bool isFocused() const override;
  bool isResizable() const override;
  app::LogicalSize innerSize() const override;
  app::LogicalSize outerSize() const override;
  app::LogicalPosition innerPosition() const override;
  app::LogicalPosition outerPosition() const override;
  double scaleFactor() const override;
  std::string title() const override;
  app::Theme theme() const override;
  // The expected type separates a failed lookup, which carries an error string, from an empty
  // optional with no monitor in it.
  std::expected<std::optional<app::MonitorInfo>, std::string> currentMonitor() const override;
  void deliverEvent(const std::string& message) override;

 private:
  // Button, root-window coordinates and timestamp taken from a GdkEventButton.
  struct PointerPress {
    guint button;
    double rootX;
    double rootY;
    guint32 time;
  };

  void attachView(WebKitWebView* view);
  void applyGeometryHints();
  void leaveMaximized();
  GdkMonitor* monitor() const;

  static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer self);
  static void onDestroy(GtkWidget*, gpointer self);
  static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self);
  static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self);
  static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
  static void onViewClose(WebKitWebView* view, gpointer self);
  // In GTK, returning TRUE from a signal handler marks the signal handled and stops later handlers
  // from running.
  static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                WebKitHitTestResult*, gpointer);
  static gboolean onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
  static gboolean onEnterFullscreen(WebKitWebView*, gpointer);
  static void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                     gpointer);

  // Held by reference and not copied, so the caller's config must live as long as the window.
  const app::WindowConfig& config_;
  WebContent& content_;
  app::PageHost& host_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  // Kept so both bounds are at hand when geometry hints are applied; an empty value means no bound
  // of that kind was set.
  std::optional<app::LogicalSize> minSize_;
  std::optional<app::LogicalSize> maxSize_;
  // Empty when no press is held.
  std::optional<PointerPress> heldPress_;
  app::LogicalSize lastSize_;
  // Where the window was when it was hidden, in the window manager's coordinates.
  struct HiddenAt {
    int x;
    int y;
  };
  std::optional<HiddenAt> hiddenAt_;
};

}  // namespace sevaro::platform::linux_os::gtk
