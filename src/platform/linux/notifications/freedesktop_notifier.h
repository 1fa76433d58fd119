#pragma once

#include <gio/gio.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "desktop/desktop_services.h"
#include "platform/linux/glib/glib_ptr.h"

namespace sevaro::platform::linux_os::notifications {

// D-Bus names of the desktop notification service.
inline constexpr const char* kServiceName = "org.freedesktop.Notifications";
inline constexpr const char* kServicePath = "/org/freedesktop/Notifications";
inline constexpr const char* kServiceInterface = "org.freedesktop.Notifications";
// The action a click on the notification's body invokes.
inline constexpr const char* kDefaultAction = "default";
// How long a Notify call may wait, the service's start by D-Bus activation included.
inline constexpr int kNotifyTimeoutMs = 10000;

// An RGBA picture for the notification's image-data hint.
struct NoticeImage {
  int width = 0;
  int height = 0;
  int rowStride = 0;
  bool hasAlpha = true;
  std::vector<unsigned char> pixels;
};

// Notifications through org.freedesktop.Notifications on the session bus, each
// with the app's icon and a "default" action. Listens to ActionInvoked and
// NotificationClosed for the notifications it sent. Where there is no session
// bus or no service, show() answers false.
class FreedesktopNotifier : public desktop::Notifier {
 public:
  // `iconName` is the icon's name in the icon theme, also the desktop entry's name.
  FreedesktopNotifier(std::string appName, std::string iconName);
  ~FreedesktopNotifier() override;
  FreedesktopNotifier(const FreedesktopNotifier&) = delete;
  FreedesktopNotifier& operator=(const FreedesktopNotifier&) = delete;

  // The picture every later notification carries.
  void setImage(NoticeImage image) { image_ = std::move(image); }

  void show(const desktop::Notice& notice, std::function<void(bool shown)> done) override;
  void setActivationHandler(std::function<void(const std::string& key)> onActivated) override;

 private:
  struct PendingNotice;
  static void onBus(GObject*, GAsyncResult* result, gpointer pending);
  static void onNotified(GObject* connection, GAsyncResult* result, gpointer pending);
  static void onSignal(GDBusConnection*, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* signal, GVariant* parameters,
                       gpointer self);

  void send(PendingNotice* pending);
  GVariant* notifyArguments(const desktop::Notice& notice) const;

  std::string appName_;
  std::string iconName_;
  NoticeImage image_;
  std::function<void(const std::string&)> onActivated_;
  glib::GObjectPtr<GCancellable> cancellable_;
  glib::GObjectPtr<GDBusConnection> connection_;
  guint actionSubscription_ = 0;
  guint closedSubscription_ = 0;
  // The key of every notification of ours that the service still shows, by its id.
  std::map<guint32, std::string> shown_;
};

}  // namespace sevaro::platform::linux_os::notifications
