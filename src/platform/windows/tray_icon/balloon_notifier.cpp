/*
 * Shows notices as balloons of the attached tray icon and keeps the key of the one shown last, so
 * a balloon click maps back to it.
 */
#include "platform/windows/tray_icon/balloon_notifier.h"

#include <utility>

namespace sevaro::platform::windows::tray_icon {

void BalloonNotifier::attach(WindowsTray* tray) {
  tray_ = tray;
  shownKey_.reset();
  if (tray_) tray_->setBalloonEvents([this](BalloonEvent event) { onBalloon(event); });
}

void BalloonNotifier::show(const desktop::Notice& notice, std::function<void(bool)> done) {
  const bool shown = tray_ && tray_->showBalloon(notice.title, notice.body);
  if (shown) shownKey_ = notice.key;
  done(shown);
}

void BalloonNotifier::onBalloon(BalloonEvent event) {
  // Any balloon event clears the key, so a closed balloon's key is never reported for a later
  // click.
  auto key = std::exchange(shownKey_, std::nullopt);
  if (event == BalloonEvent::Clicked && key && onActivated_) onActivated_(*key);
}

}  // namespace sevaro::platform::windows::tray_icon
