#pragma once

#include <expected>
#include <functional>
#include <string>
#include <utility>

#include "desktop/desktop_services.h"

namespace sevaro::platform::windows::host {

// Runs a task on the event loop soon.
using PostTask = std::function<void(std::function<void()>)>;

// The system's save dialog (GetSaveFileNameW), modal over the main window.
// It runs its own message loop: it opens after the call that asked for it has
// returned to the event loop.
class Win32SaveDialog : public desktop::SaveDialog {
 public:
  // `owner` gives the window the dialog belongs to (an HWND), or null.
  Win32SaveDialog(std::function<void*()> owner, PostTask post);

  void ask(std::string_view suggestedName, std::function<void(desktop::ChosenPath)> done) override;

 private:
  std::function<void*()> owner_;
  PostTask post_;
  bool open_ = false;
};

// Printing through WebView2's print preview (ShowPrintUI). The preview is the
// web view's own and reports nothing back: the answer is true once it is open.
class WebViewPrinter : public desktop::PagePrinter {
 public:
  // `showPrintUI` opens the preview of the main window's page, or says why not.
  explicit WebViewPrinter(std::function<std::expected<void, std::string>()> showPrintUI)
      : showPrintUI_(std::move(showPrintUI)) {}

  void print(std::function<void(desktop::PrintResult)> done) override;

 private:
  std::function<std::expected<void, std::string>()> showPrintUI_;
};

// The OPENFILENAMEW filter for CSV files: pairs of display text and pattern,
// each ending in a NUL, the list ending in a second NUL.
std::wstring csvFilter();

}  // namespace sevaro::platform::windows::host
