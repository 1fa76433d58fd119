#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "desktop/desktop_services.h"
#include "platform/windows/tray_icon/windows_tray.h"

namespace sevaro::platform::windows::tray_icon {

// Notifications as balloons of the notification-area icon. The area shows one
// balloon at a time, so a click belongs to the notice shown last. Without the
// icon (not made yet, or no notification area) show() answers false.
class BalloonNotifier : public desktop::Notifier {
 public:
  // The icon the balloons come from; null until there is one.
  void attach(WindowsTray* tray);

  void show(const desktop::Notice& notice, std::function<void(bool shown)> done) override;
  void setActivationHandler(std::function<void(const std::string& key)> onActivated) override {
    onActivated_ = std::move(onActivated);
  }

 private:
  void onBalloon(BalloonEvent event);

  WindowsTray* tray_ = nullptr;
  std::optional<std::string> shownKey_;
  std::function<void(const std::string&)> onActivated_;
};

}  // namespace sevaro::platform::windows::tray_icon
