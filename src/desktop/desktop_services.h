#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sevaro::desktop {

// One desktop notification. `key` names what it is about (the page's own
// word, e.g. a table); it comes back when the user clicks the notification.
struct Notice {
  std::string key;
  std::string title;
  std::string body;
};

// The desktop's notification service. Used on the event-loop thread.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // Shows `notice`; `done` gets false where no notification service takes it.
  // A click on it later reaches `onActivated` (setActivationHandler) with its key.
  virtual void show(const Notice& notice, std::function<void(bool shown)> done) = 0;
  virtual void setActivationHandler(std::function<void(const std::string& key)> onActivated) = 0;
};

// Where the user chose to save a file: a path, or nothing when cancelled.
using ChosenPath = std::expected<std::optional<std::filesystem::path>, std::string>;

// The system's save-file dialog over the main window. Used on the event-loop thread.
class SaveDialog {
 public:
  virtual ~SaveDialog() = default;
  // Asks for a path, suggesting `suggestedName` (a bare file name); answers through `done`.
  virtual void ask(std::string_view suggestedName, std::function<void(ChosenPath)> done) = 0;
};

// True when the user sent the page to a printer, false when cancelled.
using PrintResult = std::expected<bool, std::string>;

// The web view's print dialog for the page as it is. Used on the event-loop thread.
class PagePrinter {
 public:
  virtual ~PagePrinter() = default;
  virtual void print(std::function<void(PrintResult)> done) = 0;
};

}  // namespace sevaro::desktop
