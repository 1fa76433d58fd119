#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/linux/glib/glib_ptr.h"
#include "tray/tray.h"

namespace sevaro::platform::linux_os::tray_icon {

// The icon in an X11 system tray (XEmbed), for desktops without a
// StatusNotifierItem host: a GTK status icon with the same tooltip and menu.
class XEmbedIcon {
 public:
  XEmbedIcon(const tray::IconConfig& config, tray::IconEvents& events, GdkPixbuf* image);
  ~XEmbedIcon();
  XEmbedIcon(const XEmbedIcon&) = delete;
  XEmbedIcon& operator=(const XEmbedIcon&) = delete;

  void setVisible(bool visible);

  // Whether the default display is an X11 one, where the icon can live.
  static bool possible();
  // Whether an X11 system tray runs on the default display now.
  static bool trayAvailable();

 private:
  static void onActivate(GtkStatusIcon*, gpointer self);
  static void onPopupMenu(GtkStatusIcon*, guint button, guint time, gpointer self);
  static void onMenuItem(GtkMenuItem* item, gpointer self);

  tray::IconEvents& events_;
  std::vector<std::string> menuIds_;  // by the item's position
  glib::GObjectPtr<GtkStatusIcon> icon_;
  GtkWidget* menu_ = nullptr;
};

}  // namespace sevaro::platform::linux_os::tray_icon
