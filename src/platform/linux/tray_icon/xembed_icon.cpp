#include "platform/linux/tray_icon/xembed_icon.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace sevaro::platform::linux_os::tray_icon {

namespace {

constexpr const char* kMenuItemIndexKey = "sevaro-menu-index";

}  // namespace

// GtkStatusIcon is deprecated because Wayland has no XEmbed tray; on X11 it is
// still how GTK 3 reaches one.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS

XEmbedIcon::XEmbedIcon(const tray::IconConfig& config, tray::IconEvents& events, GdkPixbuf* image)
    : events_(events),
      icon_(image ? gtk_status_icon_new_from_pixbuf(image) : gtk_status_icon_new()) {
  // No gtk_status_icon_set_name: it re-creates the tray window that is already
  // docked, which unbalances GDK's update freezes (a Gdk-CRITICAL at every start
  // beside a system tray). The tray window carries the program's class anyway.
  gtk_status_icon_set_title(icon_.get(), std::string(config.title).c_str());
  gtk_status_icon_set_tooltip_text(icon_.get(), std::string(config.tooltip).c_str());
  menu_ = gtk_menu_new();
  g_object_ref_sink(menu_);
  for (std::size_t i = 0; i < config.menu.size(); ++i) {
    menuIds_.emplace_back(config.menu[i].id);
    GtkWidget* item = gtk_menu_item_new_with_label(std::string(config.menu[i].text).c_str());
    g_object_set_data(G_OBJECT(item), kMenuItemIndexKey, GSIZE_TO_POINTER(i + 1));
    g_signal_connect(item, "activate", G_CALLBACK(&XEmbedIcon::onMenuItem), this);
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_), item);
  }
  gtk_widget_show_all(menu_);
  g_signal_connect(icon_.get(), "activate", G_CALLBACK(&XEmbedIcon::onActivate), this);
  g_signal_connect(icon_.get(), "popup-menu", G_CALLBACK(&XEmbedIcon::onPopupMenu), this);
}

XEmbedIcon::~XEmbedIcon() {
  g_signal_handlers_disconnect_by_data(icon_.get(), this);
  gtk_status_icon_set_visible(icon_.get(), FALSE);
  gtk_widget_destroy(menu_);
  g_object_unref(menu_);
}

void XEmbedIcon::setVisible(bool visible) { gtk_status_icon_set_visible(icon_.get(), visible); }

bool XEmbedIcon::possible() {
  GdkDisplay* display = gdk_display_get_default();
  return display && GDK_IS_X11_DISPLAY(display);
}

bool XEmbedIcon::trayAvailable() {
  if (!possible()) return false;
  GdkDisplay* display = gdk_display_get_default();
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const std::string selection = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(x));
  return XGetSelectionOwner(x, XInternAtom(x, selection.c_str(), False)) != None;
}

void XEmbedIcon::onActivate(GtkStatusIcon*, gpointer data) {
  // GTK reports a primary click as "activate"; the menu has its own signal.
  static_cast<XEmbedIcon*>(data)->events_.onPointer(tray::PointerEvent::LeftRelease);
}

void XEmbedIcon::onPopupMenu(GtkStatusIcon*, guint, guint, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  self->events_.onPointer(tray::PointerEvent::RightRelease);
  gtk_menu_popup_at_pointer(GTK_MENU(self->menu_), nullptr);
}

void XEmbedIcon::onMenuItem(GtkMenuItem* item, gpointer data) {
  auto* self = static_cast<XEmbedIcon*>(data);
  const auto index = GPOINTER_TO_SIZE(g_object_get_data(G_OBJECT(item), kMenuItemIndexKey));
  if (index >= 1 && index <= self->menuIds_.size()) {
    self->events_.onMenuItem(self->menuIds_[index - 1]);
  }
}

G_GNUC_END_IGNORE_DEPRECATIONS

}  // namespace sevaro::platform::linux_os::tray_icon
