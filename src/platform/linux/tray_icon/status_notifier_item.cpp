/*
 * Publishes the app's notification-area icon as a StatusNotifierItem with a dbusmenu menu on the
 * session bus, and turns a host's clicks and menu choices into tray events. The constructor builds
 * the menu items, and start() asks for the bus. exportOnBus then registers the item object, serves
 * the menu, claims a per-process bus name and watches for the StatusNotifierWatcher. Registration
 * with the watcher waits until the name is owned and a watcher is present, whichever comes last.
 * Its outcome, like the watcher's disappearance or a bus failure, goes to onShown. Properties are
 * built on each read from the stored id, title, tooltip and pixmaps.
 */
#include "platform/linux/tray_icon/status_notifier_item.h"

#include <unistd.h>

#include <utility>

namespace sevaro::platform::linux_os::tray_icon {

namespace {

// Introspection data for the one interface exported at kItemPath; every property is read-only, so
// the vtable needs no setter.
constexpr const char* kItemXml = R"xml(<node>
  <interface name="org.kde.StatusNotifierItem">
    <property name="Category" type="s" access="read"/>
    <property name="Id" type="s" access="read"/>
    <property name="Title" type="s" access="read"/>
    <property name="Status" type="s" access="read"/>
    <property name="WindowId" type="i" access="read"/>
    <property name="IconName" type="s" access="read"/>
    <property name="IconPixmap" type="a(iiay)" access="read"/>
    <property name="AttentionIconName" type="s" access="read"/>
    <property name="AttentionIconPixmap" type="a(iiay)" access="read"/>
    <property name="OverlayIconName" type="s" access="read"/>
    <property name="OverlayIconPixmap" type="a(iiay)" access="read"/>
    <property name="ToolTip" type="(sa(iiay)ss)" access="read"/>
    <property name="ItemIsMenu" type="b" access="read"/>
    <property name="Menu" type="o" access="read"/>
    <method name="ContextMenu"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Activate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="SecondaryActivate"><arg name="x" type="i" direction="in"/><arg name="y" type="i" direction="in"/></method>
    <method name="Scroll"><arg name="delta" type="i" direction="in"/><arg name="orientation" type="s" direction="in"/></method>
    <signal name="NewTitle"/>
    <signal name="NewIcon"/>
    <signal name="NewAttentionIcon"/>
    <signal name="NewOverlayIcon"/>
    <signal name="NewToolTip"/>
    <signal name="NewStatus"><arg name="status" type="s"/></signal>
  </interface>
</node>)xml";

// Key under which each menu item carries its 1-based index into menuIds_.
constexpr const char* kMenuItemIndexKey = "sevaro-menu-index";

bool cancelled(const GError* error) {
  return g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
}

// An empty a(iiay), for the pixmap slots that carry no picture.
GVariant* emptyPixmaps() { return g_variant_new_array(G_VARIANT_TYPE("(iiay)"), nullptr, 0); }

}  // namespace

// The bus name embeds the process id, so process 4242 gets org.kde.StatusNotifierItem-4242-1 and
// each running process claims a name of its own.
StatusNotifierItem::StatusNotifierItem(const tray::IconConfig& config, tray::IconEvents& events,
                                       std::vector<IconPixmap> icon,
                                       std::function<void(bool)> onShown)
    : id_(config.id),
      title_(config.title),
      tooltip_(config.tooltip),
      events_(events),
      icon_(std::move(icon)),
      onShown_(std::move(onShown)),
      busName_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1"),
      cancellable_(g_cancellable_new()) {
  // menuIds_ keeps the ids in menu order, which onMenuItemActivated indexes by position.
  for (const auto& item : config.menu) menuIds_.emplace_back(item.id);
  // The menu's texts are fixed; the items go to the server once the bus is there.
  DbusmenuMenuitem* root = dbusmenu_menuitem_new();
  for (std::size_t i = 0; i < config.menu.size(); ++i) {
    DbusmenuMenuitem* item = dbusmenu_menuitem_new();
    dbusmenu_menuitem_property_set(item, DBUSMENU_MENUITEM_PROP_LABEL,
                                   std::string(config.menu[i].text).c_str());
    // Stored as i + 1 so that 0, which g_object_get_data gives for an object without the key, is
    // never a valid index; the first item carries 1 and maps back to menuIds_[0].
    g_object_set_data(G_OBJECT(item), kMenuItemIndexKey, GSIZE_TO_POINTER(i + 1));
    // Each item's handler carries this object, so the destructor must disconnect it.
    g_signal_connect(item, DBUSMENU_MENUITEM_SIGNAL_ITEM_ACTIVATED,
                     G_CALLBACK(&StatusNotifierItem::onMenuItemActivated), this);
    dbusmenu_menuitem_child_append(root, item);
    g_object_unref(item);
  }
  menuRoot_.reset(root);
}

// Cancelling first makes in-flight callbacks that end with cancellation return before touching
// this object. The handlers carrying this are disconnected on the root and on every child, so a
// later activation cannot reach it.
StatusNotifierItem::~StatusNotifierItem() {
  g_cancellable_cancel(cancellable_.get());
  if (watcherWatchId_) g_bus_unwatch_name(watcherWatchId_);
  if (nameOwnerId_) g_bus_unown_name(nameOwnerId_);
  if (objectId_) g_dbus_connection_unregister_object(connection_.get(), objectId_);
  g_signal_handlers_disconnect_by_data(menuRoot_.get(), this);
  for (GList* child = dbusmenu_menuitem_get_children(menuRoot_.get()); child; child = child->next) {
    g_signal_handlers_disconnect_by_data(child->data, this);
  }
}

void StatusNotifierItem::start() {
  // Nothing is exported until this is called; the rest of the setup continues in onBus.
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), &StatusNotifierItem::onBus, this);
}

void StatusNotifierItem::onBus(GObject*, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  GDBusConnection* connection = g_bus_get_finish(result, &error);
  const glib::GErrorPtr failure(error);
  // Cancelled means the item is being destroyed, so self is not read.
  if (cancelled(error)) return;
  auto* self = static_cast<StatusNotifierItem*>(data);
  // No session bus: no host can show the item, which onShown hears as false.
  if (!connection) {
    self->report(false);
    return;
  }
  // The connection's reference passes to exportOnBus, which keeps it in connection_.
  self->exportOnBus(connection);
}

void StatusNotifierItem::exportOnBus(GDBusConnection* connection) {
  connection_.reset(connection);
  // Static because GDBus keeps using the vtable for as long as the object stays registered.
  static const GDBusInterfaceVTable vtable{
      &StatusNotifierItem::onMethodCall, &StatusNotifierItem::onGetProperty, nullptr, {}};
  GError* error = nullptr;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kItemXml, &error);
  if (node) {
    // The node holds a single interface, the one described in kItemXml.
    objectId_ = g_dbus_connection_register_object(connection, kItemPath, node->interfaces[0],
                                                  &vtable, this, nullptr, &error);
    g_dbus_node_info_unref(node);
  }
  const glib::GErrorPtr failure(error);
  // objectId_ stays 0 both when the XML fails to parse and when registration fails; either way the
  // item is reported as not shown.
  if (!objectId_) {
    report(false);
    return;
  }
  // The menu is served before the name is claimed, so the path named by the Menu property exists
  // by the time the watcher learns of the item.
  menuServer_.reset(dbusmenu_server_new(kMenuPath));
  dbusmenu_server_set_root(menuServer_.get(), menuRoot_.get());
  // DO_NOT_QUEUE asks for the name now or not at all; only acquisition has a handler.
  nameOwnerId_ = g_bus_own_name_on_connection(
      connection, busName_.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
      &StatusNotifierItem::onNameAcquired, nullptr, this, nullptr);
  // GDBus calls one of the two handlers once watching starts, so a desktop without a watcher
  // reaches report(false) through onWatcherVanished.
  watcherWatchId_ =
      g_bus_watch_name_on_connection(connection, kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                     &StatusNotifierItem::onWatcherAppeared,
                                     &StatusNotifierItem::onWatcherVanished, this, nullptr);
}

// The name and the watcher may arrive in either order; each handler records its half and then
// tries to register.
void StatusNotifierItem::onNameAcquired(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->nameOwned_ = true;
  self->registerWithWatcher();
}

void StatusNotifierItem::onWatcherAppeared(GDBusConnection*, const gchar*, const gchar*,
                                           gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcherPresent_ = true;
  self->registerWithWatcher();
}

void StatusNotifierItem::onWatcherVanished(GDBusConnection*, const gchar*, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  self->watcherPresent_ = false;
  // Reporting false lets the owner show another icon until a watcher appears and
  // registerWithWatcher runs again.
  self->report(false);
}

void StatusNotifierItem::registerWithWatcher() {
  // A watcher that starts (again) later gets the item too.
  if (!nameOwned_ || !watcherPresent_) return;
  g_dbus_connection_call(connection_.get(), kWatcherName, kWatcherPath, kWatcherInterface,
                         "RegisterStatusNotifierItem", g_variant_new("(s)", busName_.c_str()),
                         nullptr, G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(),
                         &StatusNotifierItem::onRegistered, this);
}

void StatusNotifierItem::onRegistered(GObject* connection, GAsyncResult* result, gpointer data) {
  GError* error = nullptr;
  const glib::GVariantPtr reply(
      g_dbus_connection_call_finish(G_DBUS_CONNECTION(connection), result, &error));
  const glib::GErrorPtr failure(error);
  // Cancelled means the item is being destroyed, so nothing is reported.
  if (cancelled(error)) return;
  // A reply means the watcher accepted the item; an error reply reports it as not shown.
  static_cast<StatusNotifierItem*>(data)->report(reply != nullptr);
}

void StatusNotifierItem::report(bool shown) { onShown_(shown); }

void StatusNotifierItem::onMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                                      const gchar* method, GVariant*,
                                      GDBusMethodInvocation* invocation, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string_view name = method;
  // Every method, Scroll included, is answered at once with no values, before any event handler
  // runs.
  g_dbus_method_invocation_return_value(invocation, nullptr);
  // The host shows the exported menu itself; a context-menu request changes nothing here.
  if (name == "Activate") {
    self->events_.onPointer(tray::PointerEvent::LeftRelease);
  } else if (name == "SecondaryActivate") {
    self->events_.onPointer(tray::PointerEvent::MiddleRelease);
  } else if (name == "ContextMenu") {
    self->events_.onPointer(tray::PointerEvent::RightRelease);
  }
}

// Called by GDBus for each property read; GDBus takes over the floating variant returned here.
GVariant* StatusNotifierItem::onGetProperty(GDBusConnection*, const gchar*, const gchar*,
                                            const gchar*, const gchar* property, GError**,
                                            gpointer data) {
  const auto* self = static_cast<StatusNotifierItem*>(data);
  const std::string_view name = property;
  if (name == "Category") return g_variant_new_string("ApplicationStatus");
  if (name == "Id") return g_variant_new_string(self->id_.c_str());
  if (name == "Title") return g_variant_new_string(self->title_.c_str());
  // Status is always Active, so the host never shows the item as asking for attention.
  if (name == "Status") return g_variant_new_string("Active");
  if (name == "WindowId") return g_variant_new_int32(0);
  if (name == "IconPixmap") return self->iconPixmaps();
  if (name == "AttentionIconPixmap" || name == "OverlayIconPixmap") return emptyPixmaps();
  if (name == "ToolTip") {
    // The ToolTip tuple is icon name, pixmaps, title and description; only the title is filled,
    // with tooltip_.
    return g_variant_new("(s@a(iiay)ss)", "", emptyPixmaps(), self->tooltip_.c_str(), "");
  }
  if (name == "ItemIsMenu") return g_variant_new_boolean(FALSE);  // a left click activates
  if (name == "Menu") return g_variant_new_object_path(kMenuPath);
  return g_variant_new_string("");  // the icon names: the pixmaps stand for the icon
}

// Builds one (width, height, bytes) entry per stored picture, in stored order; an empty icon_
// gives an empty array, and a 16 by 16 picture carries 1024 bytes, four per pixel.
GVariant* StatusNotifierItem::iconPixmaps() const {
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE("a(iiay)"));
  for (const auto& pixmap : icon_) {
    g_variant_builder_add(
        &builder, "(ii@ay)", pixmap.width, pixmap.height,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, pixmap.argb.data(), pixmap.argb.size(), 1));
  }
  return g_variant_builder_end(&builder);
}

// An index of 0, meaning an item without the key, or one past the list is ignored; otherwise the
// matching id goes to the events.
void StatusNotifierItem::onMenuItemActivated(DbusmenuMenuitem* item, guint, gpointer data) {
  auto* self = static_cast<StatusNotifierItem*>(data);
  const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kMenuItemIndexKey));
  if (index >= 1 && index <= self->menuIds_.size()) {
    self->events_.onMenuItem(self->menuIds_[index - 1]);
  }
}

}  // namespace sevaro::platform::linux_os::tray_icon
