#pragma once

#include <gio/gio.h>
#include <libdbusmenu-glib/server.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/linux/glib/glib_ptr.h"
#include "tray/tray.h"

namespace sevaro::platform::linux_os::tray_icon {

// D-Bus names of the StatusNotifierItem protocol and of our objects.
inline constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
inline constexpr const char* kWatcherInterface = "org.kde.StatusNotifierWatcher";
inline constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
inline constexpr const char* kItemPath = "/StatusNotifierItem";
inline constexpr const char* kMenuPath = "/MenuBar";

// One picture of the icon as the protocol carries it: ARGB32, network byte order.
struct IconPixmap {
  int width;
  int height;
  std::vector<unsigned char> argb;
};

// The icon as a StatusNotifierItem on the session bus, its menu exported with
// libdbusmenu. It registers with the watcher whenever one is there (also one that
// starts later) and reports each time whether a host now shows it (false also
// when there is no session bus or no watcher).
class StatusNotifierItem {
 public:
  StatusNotifierItem(const tray::IconConfig& config, tray::IconEvents& events,
                     std::vector<IconPixmap> icon, std::function<void(bool shown)> onShown);
  ~StatusNotifierItem();
  StatusNotifierItem(const StatusNotifierItem&) = delete;
  StatusNotifierItem& operator=(const StatusNotifierItem&) = delete;

  // Connects to the session bus without waiting for it.
  void start();

 private:
  static void onBus(GObject*, GAsyncResult* result, gpointer self);
  static void onMethodCall(GDBusConnection*, const gchar* sender, const gchar* path,
                           const gchar* interface, const gchar* method, GVariant* parameters,
                           GDBusMethodInvocation* invocation, gpointer self);
  static GVariant* onGetProperty(GDBusConnection*, const gchar* sender, const gchar* path,
                                 const gchar* interface, const gchar* property, GError** error,
                                 gpointer self);
  static void onNameAcquired(GDBusConnection*, const gchar* name, gpointer self);
  static void onWatcherAppeared(GDBusConnection*, const gchar* name, const gchar* owner,
                                gpointer self);
  static void onWatcherVanished(GDBusConnection*, const gchar* name, gpointer self);
  static void onRegistered(GObject* connection, GAsyncResult* result, gpointer self);
  static void onMenuItemActivated(DbusmenuMenuitem* item, guint timestamp, gpointer self);

  void exportOnBus(GDBusConnection* connection);
  void registerWithWatcher();
  void report(bool shown);
  GVariant* iconPixmaps() const;

  std::string id_;
  std::string title_;
  std::string tooltip_;
  std::vector<std::string> menuIds_;  // by the dbusmenu item's position
  tray::IconEvents& events_;
  std::vector<IconPixmap> icon_;
  std::function<void(bool)> onShown_;
  std::string busName_;
  glib::GObjectPtr<GCancellable> cancellable_;
  glib::GObjectPtr<GDBusConnection> connection_;
  glib::GObjectPtr<DbusmenuMenuitem> menuRoot_;
  glib::GObjectPtr<DbusmenuServer> menuServer_;
  guint objectId_ = 0;
  guint nameOwnerId_ = 0;
  guint watcherWatchId_ = 0;
  bool nameOwned_ = false;
  bool watcherPresent_ = false;
};

}  // namespace sevaro::platform::linux_os::tray_icon
