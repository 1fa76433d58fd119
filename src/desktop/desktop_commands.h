#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>

#include "bridge/dispatcher.h"
#include "desktop/desktop_services.h"

namespace sevaro::desktop {

// Limits of what the page may hand the desktop, in bytes of UTF-8.
inline constexpr std::size_t kMaxNoticeKeyBytes = 200;
inline constexpr std::size_t kMaxNoticeTitleBytes = 256;
inline constexpr std::size_t kMaxNoticeBodyBytes = 2048;
inline constexpr std::size_t kMaxFileNameBytes = 255;
inline constexpr std::size_t kMaxSavedTextBytes = std::size_t{64} * 1024 * 1024;

// The page's desktop operations: notice.show, file.saveText and webview.print.
// Each answers once the desktop has: the notification service, the user in
// the save dialog, the user in the print dialog.
class DesktopCommands {
 public:
  // `onNoticeActivated` runs on the event loop with the key of a clicked notice.
  // The services must outlive the commands.
  DesktopCommands(Notifier& notifier, SaveDialog& saveDialog, PagePrinter& printer,
                  std::function<void(const std::string& key)> onNoticeActivated);

  std::expected<void, std::string> addOperations(bridge::Dispatcher& dispatcher);

 private:
  Notifier& notifier_;
  SaveDialog& saveDialog_;
  PagePrinter& printer_;
  std::function<void(const std::string&)> onNoticeActivated_;
};

// The notice of a notice.show call, or why its arguments are refused.
std::expected<Notice, std::string> noticeFrom(const bridge::Json& args);
// Whether `name` may be suggested as a file name: one plain name, no folder.
std::expected<void, std::string> checkSuggestedName(std::string_view name);

}  // namespace sevaro::desktop
