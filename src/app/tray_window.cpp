/*
 * Adapts the main window to the tray's window interface. The forwarding methods use the window
 * stored by the latest find, so find must return non-null before they are called.
 */
#include "app/tray_window.h"

#include "app/window_config.h"

namespace sevaro::app {

// Each call refreshes the stored window and clears it when the main window is gone.
tray::MainWindow* TrayWindow::find() {
  window_ = windows_.findWindow(kMainWindowLabel);
  return window_ ? this : nullptr;
}

std::expected<bool, std::string> TrayWindow::isVisible() { return window_->isVisible(); }

tray::StepResult TrayWindow::show() { return window_->show(); }

tray::StepResult TrayWindow::hide() { return window_->hide(); }

tray::StepResult TrayWindow::unminimize() { return window_->unminimize(); }

tray::StepResult TrayWindow::focus() { return window_->focus(); }

}  // namespace sevaro::app
