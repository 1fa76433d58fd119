/*
 * Implements the app's main window on GTK 3 with a WebKitWebView inside. The constructor sets up
 * the window from WindowConfig, attaches a view from WebContent, and connects handlers that report
 * closes, resizes and committed loads to the PageHost. Window commands map to GTK calls, with
 * remembered state filling gaps where GTK answers late or forgets: the last requested size, the
 * min and max hints, the position before hiding, and the held primary press. The view's handlers
 * keep navigation on the app's origin, trim the context menu, deny permission requests and reload
 * after a web-process crash. onDestroy clears window_ and view_, which the destructor checks.
 */
#include "platform/linux/gtk/gtk_main_window.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string_view>

#include "bridge/dispatcher.h"
#include "bridge/json.h"

namespace sevaro::platform::linux_os::gtk {

namespace {

// X11 cannot make windows larger than this.
constexpr double kMaxWindowPixels = 32767;

int toPixels(double logical) {
  return static_cast<int>(std::lround(std::clamp(logical, 1.0, kMaxWindowPixels)));
}

// The context-menu entries that are kept: clipboard, selection, spelling and input helpers.
bool isEditingAction(WebKitContextMenuAction action) {
  switch (action) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
      return true;
    default:
      return false;
  }
}

}  // namespace

// lastSize_ starts at the configured size, so a first configure event of that size is not reported
// as a resize. With loadPage false, no URI is loaded.
GtkMainWindow::GtkMainWindow(const app::WindowConfig& config, WebContent& content,
                             app::PageHost& host, bool loadPage)
    : config_(config), content_(content), host_(host) {
  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, std::string(config.title).c_str());
  gtk_window_set_default_size(window_, toPixels(config.innerSize.width),
                              toPixels(config.innerSize.height));
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_resizable(window_, config.resizable);
  gtk_window_set_deletable(window_, config.closable);
  minSize_ = config.minInnerSize;
  applyGeometryHints();
  lastSize_ = config.innerSize;

  g_signal_connect(window_, "delete-event", G_CALLBACK(onDelete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(onDestroy), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(onConfigure), this);

  attachView(content_.createView(false));
  if (loadPage) webkit_web_view_load_uri(view_, content_.page().startUrl.c_str());
}

// Runs only if the window was not destroyed already, since onDestroy clears window_. Handlers are
// disconnected first so the destroy signal does not call back into this object.
GtkMainWindow::~GtkMainWindow() {
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
}

// A GtkWindow holds one child, so the old view is removed before the new one is added. Every
// handler is connected with this as data, so disconnecting by data removes them all.
void GtkMainWindow::attachView(WebKitWebView* view) {
  if (view_) {
    g_signal_handlers_disconnect_by_data(view_, this);
    gtk_container_remove(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  }
  view_ = view;
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(view_, "button-press-event", G_CALLBACK(onButtonPress), this);
  g_signal_connect(view_, "button-release-event", G_CALLBACK(onButtonRelease), this);
  g_signal_connect(view_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(view_, "close", G_CALLBACK(onViewClose), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(onContextMenu), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), this);
  g_signal_connect(view_, "permission-request", G_CALLBACK(onPermissionRequest), this);
  g_signal_connect(view_, "enter-fullscreen", G_CALLBACK(onEnterFullscreen), this);
  gtk_widget_show(GTK_WIDGET(view_));
}

// Swaps in a view made by createView(true). Returns null once the window has been destroyed.
WebKitWebView* GtkMainWindow::replaceViewForAutomation() {
  if (!window_) return nullptr;
  attachView(content_.createView(true));
  return view_;
}

// Gives an empty string when there is no view or the view has no URI yet.
std::string GtkMainWindow::pageUri() const {
  const char* uri = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return uri ? uri : "";
}

// Both hints are rebuilt each time, so clearing one to nullopt drops its flag from the mask while
// the other stays in force.
void GtkMainWindow::applyGeometryHints() {
  GdkGeometry geometry{};
  int mask = 0;
  if (minSize_) {
    geometry.min_width = toPixels(minSize_->width);
    geometry.min_height = toPixels(minSize_->height);
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (maxSize_) {
    geometry.max_width = toPixels(maxSize_->width);
    geometry.max_height = toPixels(maxSize_->height);
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &geometry, static_cast<GdkWindowHints>(mask));
}

// Called first by the size setters, so they act on a window that is not maximized.
void GtkMainWindow::leaveMaximized() {
  if (gtk_window_is_maximized(window_)) gtk_window_unmaximize(window_);
}

// The widget is realized so a GdkWindow exists to locate. Without one, the primary monitor is
// used, which may be null; center and currentMonitor handle null.
GdkMonitor* GtkMainWindow::monitor() const {
  GtkWidget* widget = GTK_WIDGET(window_);
  gtk_widget_realize(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkWindow* surface = gtk_widget_get_window(widget);
  return surface ? gdk_display_get_monitor_at_window(display, surface)
                 : gdk_display_get_primary_monitor(display);
}

// The saved position is used only if the window is still hidden. It is cleared either way, so a
// later show does not move a window that is already visible.
app::WindowResult GtkMainWindow::show() {
  // GTK forgets a hidden window's place; it comes back where the user left it.
  if (hiddenAt_ && !gtk_widget_get_visible(GTK_WIDGET(window_))) {
    gtk_window_move(window_, hiddenAt_->x, hiddenAt_->y);
  }
  hiddenAt_.reset();
  gtk_window_present(window_);
  return {};
}

// The position is recorded only while the window is visible, so hiding twice keeps the first
// place.
app::WindowResult GtkMainWindow::hide() {
  if (gtk_widget_get_visible(GTK_WIDGET(window_))) {
    int x = 0;
    int y = 0;
    gtk_window_get_position(window_, &x, &y);
    hiddenAt_ = HiddenAt{x, y};
  }
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

// Sends a synthetic delete event to the realized window through gtk_main_do_event. It reaches
// onDelete like a window-manager close. The event holds its own reference to the GdkWindow, which
// gdk_event_free releases.
app::WindowResult GtkMainWindow::requestClose() {
  // The same path as the window manager's close: the close rule decides.
  GdkEvent* event = gdk_event_new(GDK_DELETE);
  GtkWidget* widget = GTK_WIDGET(window_);
  gtk_widget_realize(widget);
  event->any.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
  event->any.send_event = TRUE;
  gtk_main_do_event(event);
  gdk_event_free(event);
  return {};
}

app::WindowResult GtkMainWindow::minimize() {
  gtk_window_iconify(window_);
  return {};
}

app::WindowResult GtkMainWindow::unminimize() {
  gtk_window_deiconify(window_);
  return {};
}

app::WindowResult GtkMainWindow::maximize() {
  gtk_window_maximize(window_);
  return {};
}

app::WindowResult GtkMainWindow::unmaximize() {
  gtk_window_unmaximize(window_);
  return {};
}

app::WindowResult GtkMainWindow::focus() {
  gtk_window_present(window_);
  return {};
}

// Uses the monitor's work area. For example, with x 0, width 1920 and a width of 800, the window
// goes to x = 0 + (1920 - 800) / 2 = 560.
app::WindowResult GtkMainWindow::center() {
  GdkMonitor* target = monitor();
  if (!target) return std::unexpected(std::string("no monitor to centre the window on"));
  GdkRectangle area;
  gdk_monitor_get_workarea(target, &area);
  // The size asked for last: a resize of a shown window lands asynchronously.
  const int width = toPixels(lastSize_.width);
  const int height = toPixels(lastSize_.height);
  gtk_window_move(window_, area.x + (area.width - width) / 2, area.y + (area.height - height) / 2);
  return {};
}

// Records the requested size for center, and so that a configure event of the same size is not
// reported again by onConfigure.
app::WindowResult GtkMainWindow::setInnerSize(app::LogicalSize size) {
  leaveMaximized();
  gtk_window_resize(window_, toPixels(size.width), toPixels(size.height));
  lastSize_ = size;
  return {};
}

app::WindowResult GtkMainWindow::setMinInnerSize(std::optional<app::LogicalSize> size) {
  leaveMaximized();
  minSize_ = size;
  applyGeometryHints();
  return {};
}

app::WindowResult GtkMainWindow::setMaxInnerSize(std::optional<app::LogicalSize> size) {
  leaveMaximized();
  maxSize_ = size;
  applyGeometryHints();
  return {};
}

app::WindowResult GtkMainWindow::setResizable(bool resizable) {
  gtk_window_set_resizable(window_, resizable);
  return {};
}

// The press is recorded by onButtonPress and cleared by onButtonRelease. It is reset here too, so
// one press starts at most one drag.
app::WindowResult GtkMainWindow::startDragging() {
  // Only while the press that asked for it is still held: a move started after the
  // release would make the window follow the pointer.
  if (!heldPress_) return std::unexpected(std::string("no pointer button is held on the window"));
  gtk_window_begin_move_drag(window_, static_cast<gint>(heldPress_->button),
                             static_cast<gint>(heldPress_->rootX),
                             static_cast<gint>(heldPress_->rootY), heldPress_->time);
  heldPress_.reset();
  return {};
}

bool GtkMainWindow::isVisible() const { return gtk_widget_get_visible(GTK_WIDGET(window_)); }

bool GtkMainWindow::isMaximized() const { return gtk_window_is_maximized(window_); }

// Gives false before the window is realized, when there is no GdkWindow.
bool GtkMainWindow::isMinimized() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  return surface && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_ICONIFIED);
}

bool GtkMainWindow::isFocused() const { return gtk_window_is_active(window_); }

bool GtkMainWindow::isResizable() const { return gtk_window_get_resizable(window_); }

app::LogicalSize GtkMainWindow::innerSize() const {
  int width = 0;
  int height = 0;
  gtk_window_get_size(window_, &width, &height);
  return {static_cast<double>(width), static_cast<double>(height)};
}

// The frame extents include the window-manager decorations. Before the window is realized, the
// inner size is returned.
app::LogicalSize GtkMainWindow::outerSize() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface) return innerSize();
  GdkRectangle frame;
  gdk_window_get_frame_extents(surface, &frame);
  return {static_cast<double>(frame.width), static_cast<double>(frame.height)};
}

// When the window is mapped, this is the on-screen origin of the client area. Otherwise it is
// GTK's remembered position.
app::LogicalPosition GtkMainWindow::innerPosition() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  int x = 0;
  int y = 0;
  if (surface && gtk_widget_get_mapped(GTK_WIDGET(window_))) {
    gdk_window_get_origin(surface, &x, &y);
  } else {
    gtk_window_get_position(window_, &x, &y);
  }
  return {static_cast<double>(x), static_cast<double>(y)};
}

// Before the window is mapped, this gives the inner position, since there are no frame extents
// yet.
app::LogicalPosition GtkMainWindow::outerPosition() const {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_));
  if (!surface || !gtk_widget_get_mapped(GTK_WIDGET(window_))) return innerPosition();
  GdkRectangle frame;
  gdk_window_get_frame_extents(surface, &frame);
  return {static_cast<double>(frame.x), static_cast<double>(frame.y)};
}

double GtkMainWindow::scaleFactor() const {
  return gtk_widget_get_scale_factor(GTK_WIDGET(window_));
}

std::string GtkMainWindow::title() const {
  const char* text = gtk_window_get_title(window_);
  return text ? text : "";
}

// Dark when the app prefers dark or the theme name contains "dark" in any case: "Adwaita-Dark"
// lowercases to "adwaita-dark" and gives Dark. The name is copied before g_free.
app::Theme GtkMainWindow::theme() const {
  gboolean preferDark = FALSE;
  gchar* themeName = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &preferDark,
               "gtk-theme-name", &themeName, nullptr);
  std::string name = themeName ? themeName : "";
  g_free(themeName);
  std::ranges::transform(name, name.begin(), [](unsigned char c) { return std::tolower(c); });
  return preferDark || name.find("dark") != std::string::npos ? app::Theme::Dark
                                                              : app::Theme::Light;
}

// No monitor gives an empty optional, not an error. Physical values are the logical geometry times
// the integer scale: 1280 wide at scale 2 gives 2560.
std::expected<std::optional<app::MonitorInfo>, std::string> GtkMainWindow::currentMonitor() const {
  GdkMonitor* target = monitor();
  if (!target) return std::optional<app::MonitorInfo>();
  GdkRectangle geometry;
  gdk_monitor_get_geometry(target, &geometry);
  const int scale = gdk_monitor_get_scale_factor(target);
  const char* model = gdk_monitor_get_model(target);
  return app::MonitorInfo{
      .name = model ? model : "",
      .physicalX = geometry.x * scale,
      .physicalY = geometry.y * scale,
      .physicalWidth = geometry.width * scale,
      .physicalHeight = geometry.height * scale,
      .scaleFactor = static_cast<double>(scale),
  };
}

// The message is encoded as a JSON string literal, so quotes or line breaks in it cannot break the
// script. It runs in kBridgeWorld and calls the handler only when the page has defined it. No
// result is awaited.
void GtkMainWindow::deliverEvent(const std::string& message) {
  if (!view_) return;
  const std::string script =
      "window.__sevaroDeliver && window.__sevaroDeliver(" + bridge::Json(message).dump() + ")";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()),
                                      kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
}

// Returning TRUE stops GTK from destroying the window, so the window closes only when the host's
// onCloseRequested returns true.
gboolean GtkMainWindow::onDelete(GtkWidget*, GdkEvent*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  return self->host_.onCloseRequested(*self) ? FALSE : TRUE;
}

// The widgets are gone after destroy. The pointers are cleared so the destructor and deliverEvent
// do not touch them.
void GtkMainWindow::onDestroy(GtkWidget*, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  self->window_ = nullptr;
  self->view_ = nullptr;
}

// Reports only real size changes. Returning FALSE lets GTK go on handling the event.
gboolean GtkMainWindow::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  const app::LogicalSize size{static_cast<double>(event->width),
                              static_cast<double>(event->height)};
  if (size != self->lastSize_) {
    self->lastSize_ = size;
    self->host_.onResized(*self, size);
  }
  return FALSE;
}

// Keeps only primary presses, with the root coordinates and time that gtk_window_begin_move_drag
// needs. Returning FALSE lets the page still receive the click.
gboolean GtkMainWindow::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (event->button == GDK_BUTTON_PRIMARY) {
    self->heldPress_ = PointerPress{event->button, event->x_root, event->y_root, event->time};
  }
  return FALSE;
}

gboolean GtkMainWindow::onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data) {
  if (event->button == GDK_BUTTON_PRIMARY) static_cast<GtkMainWindow*>(data)->heldPress_.reset();
  return FALSE;
}

// COMMITTED is when a new document starts replacing the old one.
void GtkMainWindow::onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (event == WEBKIT_LOAD_COMMITTED) self->host_.onDocumentChanged();
}

// Reached when the page calls window.close. Under automation the window is destroyed outright;
// otherwise the usual close rule decides.
void GtkMainWindow::onViewClose(WebKitWebView* view, gpointer data) {
  auto* self = static_cast<GtkMainWindow*>(data);
  if (webkit_web_view_is_controlled_by_automation(view)) {
    gtk_widget_destroy(GTK_WIDGET(self->window_));  // WebDriver ends its session
  } else {
    (void)self->requestClose();
  }
}

// Only navigation and new-window decisions are judged; responses and other decisions pass.
// Navigation within the app's origin or to about:blank proceeds. Every other request is ignored,
// and an http or https link is handed to the system only when a user gesture caused it. A
// "mailto:" URI has the scheme "mailto", so it is ignored without opening anything.
gboolean GtkMainWindow::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer data) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  auto* self = static_cast<GtkMainWindow*>(data);
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool ownPage = bridge::originOf(uri) == self->content_.page().appOrigin;
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && (ownPage || uri == "about:blank")) {
    return FALSE;
  }
  // The one window only ever shows the app; links to the web open in the browser.
  const std::string scheme = uri.substr(0, uri.find(':'));
  if ((scheme == "https" || scheme == "http") && webkit_navigation_action_is_user_gesture(action)) {
    gtk_show_uri_on_window(self->window_, uri.c_str(), GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean GtkMainWindow::onContextMenu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                      WebKitHitTestResult*, gpointer) {
  // Editing entries only: reload, back or inspect would break the app's own navigation.
  for (GList* item = webkit_context_menu_get_items(menu); item;) {
    GList* next = item->next;
    auto* entry = WEBKIT_CONTEXT_MENU_ITEM(item->data);
    if (!isEditingAction(webkit_context_menu_item_get_stock_action(entry))) {
      webkit_context_menu_remove(menu, entry);
    }
    item = next;
  }
  // Returning TRUE when nothing is left suppresses the menu entirely.
  return webkit_context_menu_get_n_items(menu) == 0;
}

gboolean GtkMainWindow::onPermissionRequest(WebKitWebView*, WebKitPermissionRequest* request,
                                            gpointer) {
  // The app needs none of them: pointer lock, media, notifications, location,
  // clipboard reads and whatever else a page may ask for.
  webkit_permission_request_deny(request);
  // TRUE marks the request as handled, so the denial stands.
  return TRUE;
}

// Returning TRUE stops the page from making the window fullscreen.
gboolean GtkMainWindow::onEnterFullscreen(WebKitWebView*, gpointer) { return TRUE; }

void GtkMainWindow::onWebProcessTerminated(WebKitWebView* view,
                                           WebKitWebProcessTerminationReason reason, gpointer) {
  // A termination the app requested itself through the API is left alone. Any other cause reloads
  // the page in the same view.
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
  std::cerr << "sevaro: the web process ended unexpectedly; reloading the page\n";
  webkit_web_view_reload(view);
}

}  // namespace sevaro::platform::linux_os::gtk
