#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tray/tray.h"

namespace sevaro::platform::windows::tray_icon {

// What the icon's own window gets from the notification area (WM_APP + 1), and
// the command id of the menu's first item (the others follow in order).
inline constexpr unsigned kCallbackMessage = 0x8000 + 1;
inline constexpr unsigned kFirstMenuCommand = 1000;

// What the area reports of the icon's balloon (in the low word of the
// callback's lParam, version 4): WM_USER + 2 to + 5.
inline constexpr unsigned kBalloonShown = 0x0400 + 2;
inline constexpr unsigned kBalloonHidden = 0x0400 + 3;
inline constexpr unsigned kBalloonTimedOut = 0x0400 + 4;
inline constexpr unsigned kBalloonClicked = 0x0400 + 5;

// The balloon's fate, as the icon's owner hears it.
enum class BalloonEvent { Clicked, Closed };

// A picture in PNG form, one picture at several sizes.
using PngImage = std::span<const unsigned char>;
using PngImages = std::span<const PngImage>;

// The notification-area icon: Shell_NotifyIconW (version 4) with a hidden window
// of its own that turns the area's messages into tray::IconEvents and opens the
// menu on the right button. Put back when Explorer starts again, removed when
// destroyed. Create and destroy it on the event-loop thread.
class WindowsTray {
 public:
  // The image is the picture of `images` nearest the small-icon size; without
  // one that converts the icon has no image. Where there is no notification
  // area yet, says so once on standard error and succeeds: the icon appears
  // when Explorer starts. Fails when its window or menu cannot be made.
  // `events` must outlive the tray.
  static std::expected<std::unique_ptr<WindowsTray>, std::string> create(
      const tray::IconConfig& config, tray::IconEvents& events, PngImages images);
  // Made only by create(); public for std::make_unique.
  class Key {
    friend class WindowsTray;
    Key() = default;
  };
  WindowsTray(Key, tray::IconEvents& events);
  ~WindowsTray();
  WindowsTray(const WindowsTray&) = delete;
  WindowsTray& operator=(const WindowsTray&) = delete;

  // The icon's window (HWND), its menu (HMENU) and whether it has an image.
  void* window() const { return window_; }
  void* menu() const { return menu_; }
  bool hasImage() const { return icon_ != nullptr; }
  // Whether the notification area took the icon.
  bool shown() const { return shown_; }

  // Shows a balloon notification at the icon (NIF_INFO), in place of one
  // still shown; the area cuts the title to 63 and the text to 255
  // characters. False when the area has not taken the icon.
  bool showBalloon(std::string_view title, std::string_view text);
  // Hears when the balloon is clicked or goes away unclicked.
  void setBalloonEvents(std::function<void(BalloonEvent)> onBalloon) {
    onBalloon_ = std::move(onBalloon);
  }

 private:
  friend struct TrayWindow;
  void add();
  // Opens the menu at (x, y) on the screen and waits until it closes.
  void openMenu(int x, int y);

  tray::IconEvents& events_;
  std::function<void(BalloonEvent)> onBalloon_;
  std::wstring tooltip_;
  std::vector<std::string> itemIds_;
  void* window_ = nullptr;  // HWND
  void* menu_ = nullptr;    // HMENU
  void* icon_ = nullptr;    // HICON
  unsigned taskbarCreated_ = 0;
  bool shown_ = false;
  bool saidNoArea_ = false;
};

}  // namespace sevaro::platform::windows::tray_icon
