/*
 * Shows the system's save dialog for CSV files and opens the web view's print preview for the
 * desktop services. ask refuses a second request while one is pending, then posts the dialog to
 * the event loop, where GetSaveFileNameW runs its own modal loop. done then receives a path, an
 * empty optional on cancel, or an error text. print passes on only whether the preview opened.
 */
#include "platform/windows/host/desktop_dialogs.h"

#include <windows.h>
// Declared on the types of <windows.h>.
#include <commdlg.h>

#include <utility>
#include <vector>

#include "platform/windows/text/wide_text.h"

namespace sevaro::platform::windows::host {

namespace {

// Longer paths than MAX_PATH are possible; the dialog fills at most this many characters.
constexpr DWORD kPathCharacters = 32768;

}  // namespace

std::wstring csvFilter() {
  using namespace std::string_literals;
  // The s suffix keeps the embedded NULs. A wstring built from the bare literal would end at the
  // first one.
  return L"CSV 文件 (*.csv)\0*.csv\0所有文件 (*.*)\0*.*\0\0"s;
}

Win32SaveDialog::Win32SaveDialog(std::function<void*()> owner, PostTask post)
    : owner_(std::move(owner)), post_(std::move(post)) {}

void Win32SaveDialog::ask(std::string_view suggestedName,
                          std::function<void(desktop::ChosenPath)> done) {
  // open_ is set before the task is posted and cleared only when the dialog returns, so any
  // request made in between is refused.
  if (open_) {
    done(std::unexpected(std::string("a save dialog is open already")));
    return;
  }
  auto name = text::toWide(suggestedName);
  if (!name) {
    done(std::unexpected(std::string("the suggested name is not valid UTF-8")));
    return;
  }
  open_ = true;
  post_([this, name = std::move(*name), done = std::move(done)] {
    std::vector<wchar_t> path(kPathCharacters, L'\0');
    // At most size - 1 characters are copied, so the buffer keeps a closing NUL. For example,
    // 32768 characters leave room for a 32767-character name.
    name.copy(path.data(), std::min<std::size_t>(name.size(), path.size() - 1));
    const std::wstring filter = csvFilter();
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = static_cast<HWND>(owner_());
    dialog.lpstrFilter = filter.c_str();
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = kPathCharacters;
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                   OFN_HIDEREADONLY;
    const BOOL chosen = GetSaveFileNameW(&dialog);
    // Cleared before done runs, so done may ask for another dialog.
    open_ = false;
    if (chosen) {
      done(std::optional<std::filesystem::path>(std::filesystem::path(path.data())));
      return;
    }
    // No extended error: the user cancelled.
    if (const DWORD error = CommDlgExtendedError(); error != 0) {
      done(std::unexpected("the save dialog failed (error " + std::to_string(error) + ")"));
      return;
    }
    done(std::optional<std::filesystem::path>());
  });
}

// The preview reports no outcome, so success here only means it opened.
void WebViewPrinter::print(std::function<void(desktop::PrintResult)> done) {
  auto shown = showPrintUI_();
  if (!shown) {
    done(std::unexpected(shown.error()));
    return;
  }
  done(true);
}

}  // namespace sevaro::platform::windows::host
