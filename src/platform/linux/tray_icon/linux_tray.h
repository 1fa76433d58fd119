#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/linux/tray_icon/status_notifier_item.h"
#include "platform/linux/tray_icon/xembed_icon.h"
#include "tray/tray.h"

namespace sevaro::platform::linux_os::tray_icon {

// The notification-area icon on Linux: a StatusNotifierItem where a watcher runs,
// otherwise an XEmbed status icon, otherwise no icon at all (said once in the
// log; the app runs on and comes back through a second start). The image is
// GTK's default window icon.
class LinuxTray {
 public:
  LinuxTray(const tray::IconConfig& config, tray::IconEvents& events);
  LinuxTray(const LinuxTray&) = delete;
  LinuxTray& operator=(const LinuxTray&) = delete;

 private:
  void onStatusNotifierShown(bool shown);

  tray::IconConfig config_;
  tray::IconEvents& events_;
  std::unique_ptr<XEmbedIcon> fallback_;
  bool saidNoArea_ = false;
  std::unique_ptr<StatusNotifierItem> item_;
};

// The default window icon's pictures up to `maxSize` pixels as the
// StatusNotifierItem protocol carries them.
std::vector<IconPixmap> defaultIconPixmaps(int maxSize);

}  // namespace sevaro::platform::linux_os::tray_icon
