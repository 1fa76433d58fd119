#include "platform/linux/tray_icon/linux_tray.h"

#include <iostream>

namespace sevaro::platform::linux_os::tray_icon {

namespace {

// Panels show the icon at 16 to 48 pixels; bigger pictures only weigh on the bus.
constexpr int kLargestTrayPixmap = 64;

// The largest picture of the default window icon, or null.
GdkPixbuf* largestDefaultIcon() {
  GList* icons = gtk_window_get_default_icon_list();
  GdkPixbuf* largest = nullptr;
  for (GList* entry = icons; entry; entry = entry->next) {
    auto* pixbuf = GDK_PIXBUF(entry->data);
    if (!largest || gdk_pixbuf_get_width(pixbuf) > gdk_pixbuf_get_width(largest)) largest = pixbuf;
  }
  g_list_free(icons);
  return largest;
}

}  // namespace

std::vector<IconPixmap> defaultIconPixmaps(int maxSize) {
  std::vector<IconPixmap> pixmaps;
  GList* icons = gtk_window_get_default_icon_list();
  for (GList* entry = icons; entry; entry = entry->next) {
    auto* pixbuf = GDK_PIXBUF(entry->data);
    const int width = gdk_pixbuf_get_width(pixbuf);
    const int height = gdk_pixbuf_get_height(pixbuf);
    // A picture of another layout cannot be converted: the icon goes without it.
    if (width > maxSize || height > maxSize ||
        gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
        gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || gdk_pixbuf_get_n_channels(pixbuf) < 3) {
      continue;
    }
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    IconPixmap pixmap{width, height, {}};
    pixmap.argb.reserve(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const guchar* rgba = pixels + (static_cast<std::ptrdiff_t>(y) * stride) +
                             (static_cast<std::ptrdiff_t>(x) * channels);
        pixmap.argb.insert(pixmap.argb.end(),
                           {alpha ? rgba[3] : guchar{255}, rgba[0], rgba[1], rgba[2]});
      }
    }
    pixmaps.push_back(std::move(pixmap));
  }
  g_list_free(icons);
  return pixmaps;
}

LinuxTray::LinuxTray(const tray::IconConfig& config, tray::IconEvents& events)
    : config_(config), events_(events) {
  item_ =
      std::make_unique<StatusNotifierItem>(config_, events_, defaultIconPixmaps(kLargestTrayPixmap),
                                           [this](bool shown) { onStatusNotifierShown(shown); });
  item_->start();
}

void LinuxTray::onStatusNotifierShown(bool shown) {
  if (shown) {
    // One icon at a time: the status notifier host now shows it.
    if (fallback_) fallback_->setVisible(false);
    return;
  }
  // A status icon waits for a system tray that starts later, so it stays once made.
  if (!fallback_ && XEmbedIcon::possible()) {
    fallback_ = std::make_unique<XEmbedIcon>(config_, events_, largestDefaultIcon());
  }
  if (fallback_) fallback_->setVisible(true);
  if (!saidNoArea_ && !XEmbedIcon::trayAvailable()) {
    saidNoArea_ = true;
    std::cerr << "sevaro: the desktop has no notification area (no StatusNotifierWatcher on the "
                 "session bus, no system tray on the display); running without the icon\n";
  }
}

}  // namespace sevaro::platform::linux_os::tray_icon
