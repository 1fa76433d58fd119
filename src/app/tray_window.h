#pragma once

#include "app/window.h"
#include "tray/tray.h"

namespace sevaro::app {

// The main window, found by its label, as the notification-area icon and the
// single-instance hand-over act on it.
class TrayWindow final : public tray::MainWindow {
 public:
  explicit TrayWindow(WindowFinder& windows) : windows_(windows) {}

  // This, aimed at the main window; null when there is none.
  tray::MainWindow* find();

  std::expected<bool, std::string> isVisible() override;
  tray::StepResult show() override;
  tray::StepResult hide() override;
  tray::StepResult unminimize() override;
  tray::StepResult focus() override;

 private:
  WindowFinder& windows_;
  Window* window_ = nullptr;
};

}  // namespace sevaro::app
