#pragma once

#include <windows.h>

#include <optional>
#include <string>

#include "app/platform.h"
#include "app/window.h"
#include "app/window_config.h"

namespace sevaro::platform::windows::win32 {

// What fills the main window: the web view.
class WindowContent {
 public:
  virtual ~WindowContent() = default;
  virtual void setBounds(const RECT& bounds) = 0;
  virtual void focus() = 0;
  // The window moved on the screen (popups of the content follow it).
  virtual void parentMoved() = 0;
  virtual void deliverEvent(const std::string& message) = 0;
};

// The main window: a top-level window without the system's title bar and
// border (the page draws its own) that keeps the system's shadow, snapping,
// minimise and maximise. Its inner and outer sizes are the same.
class Win32MainWindow : public app::Window {
 public:
  // Creates the window hidden, at the configured size centred nowhere yet.
  static std::expected<std::unique_ptr<Win32MainWindow>, std::string> create(
      const app::WindowConfig& config, app::PageHost& host);
  ~Win32MainWindow() override;
  Win32MainWindow(const Win32MainWindow&) = delete;
  Win32MainWindow& operator=(const Win32MainWindow&) = delete;

  HWND handle() const { return window_; }
  // False once the window has been destroyed.
  bool exists() const { return window_ != nullptr; }
  void attachContent(WindowContent* content);
  void setIcons(HICON big, HICON small);

  std::string_view label() const override { return config_.label; }
  app::WindowResult show() override;
  app::WindowResult hide() override;
  app::WindowResult requestClose() override;
  app::WindowResult minimize() override;
  app::WindowResult unminimize() override;
  app::WindowResult maximize() override;
  app::WindowResult unmaximize() override;
  app::WindowResult focus() override;
  app::WindowResult center() override;
  app::WindowResult setInnerSize(app::LogicalSize size) override;
  app::WindowResult setMinInnerSize(std::optional<app::LogicalSize> size) override;
  app::WindowResult setMaxInnerSize(std::optional<app::LogicalSize> size) override;
  app::WindowResult setResizable(bool resizable) override;
  app::WindowResult startDragging() override;

  bool isVisible() const override;
  bool isMaximized() const override;
  bool isMinimized() const override;
  bool isFocused() const override;
  bool isResizable() const override { return resizable_; }
  app::LogicalSize innerSize() const override;
  app::LogicalSize outerSize() const override;
  app::LogicalPosition innerPosition() const override;
  app::LogicalPosition outerPosition() const override;
  double scaleFactor() const override;
  std::string title() const override;
  app::Theme theme() const override;
  std::expected<std::optional<app::MonitorInfo>, std::string> currentMonitor() const override;
  void deliverEvent(const std::string& message) override;

 private:
  Win32MainWindow(const app::WindowConfig& config, app::PageHost& host);
  // Runs `action` on the window; fails when the window is gone.
  template <typename Action>
  app::WindowResult withWindow(Action action);
  static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // The frame the system would draw, in pixels: the resize border of an
  // undecorated window, and what a maximised window hangs off the screen.
  int frameThickness() const;
  RECT contentBounds() const;
  LRESULT hitTest(POINT screenPoint) const;
  void layoutContent();

  const app::WindowConfig& config_;
  app::PageHost& host_;
  HWND window_ = nullptr;
  WindowContent* content_ = nullptr;
  bool resizable_;
  std::optional<app::LogicalSize> minSize_;
  std::optional<app::LogicalSize> maxSize_;
  app::LogicalSize lastSize_;
};

}  // namespace sevaro::platform::windows::win32
