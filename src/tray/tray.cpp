#include "tray/tray.h"

#include <utility>

namespace sevaro::tray {

void revealMainWindow(MainWindow* window) {
  if (!window) return;
  // A step that fails leaves the window no worse off than before; the next one still helps.
  (void)window->show();
  (void)window->unminimize();
  (void)window->focus();
}

IconBehaviour::IconBehaviour(std::function<MainWindow*()> findMainWindow,
                             std::function<void()> quit)
    : findMainWindow_(std::move(findMainWindow)), quit_(std::move(quit)) {}

void IconBehaviour::onPointer(PointerEvent event) {
  // Only the release of a left click toggles; the right button belongs to the menu.
  if (event != PointerEvent::LeftRelease) return;
  MainWindow* window = findMainWindow_();
  if (!window) return;
  // A minimised window still counts as visible, so the click hides it.
  const auto visible = window->isVisible();
  if (visible && *visible) {
    (void)window->hide();
  } else {
    revealMainWindow(window);
  }
}

void IconBehaviour::onMenuItem(std::string_view id) {
  if (id == kShowItemId) {
    revealMainWindow(findMainWindow_());
  } else if (id == kQuitItemId) {
    quit_();
  }
}

}  // namespace sevaro::tray
