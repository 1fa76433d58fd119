// The save dialog of the Windows host under Wine's common dialogs: a timer
// plays the user in the modal dialog, typing a path or cancelling.
#include <gtest/gtest.h>
#include <windows.h>
// Declared on the types of <windows.h>.
#include <dlgs.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/windows/host/desktop_dialogs.h"

namespace sevaro::platform::windows::host {
namespace {

// What the user does once the dialog is up: type `typed` and press Save, or cancel.
std::optional<std::wstring> typed;
std::wstring seenName;

BOOL CALLBACK findDialog(HWND window, LPARAM found) {
  wchar_t className[16] = {};
  GetClassNameW(window, className, 16);
  if (std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

void CALLBACK actInDialog(HWND, UINT, UINT_PTR timer, DWORD) {
  HWND dialog = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), &findDialog, reinterpret_cast<LPARAM>(&dialog));
  if (!dialog) return;  // not up yet: the timer fires again
  KillTimer(nullptr, timer);
  wchar_t name[MAX_PATH] = {};
  // The name field of the Explorer-style dialog: a combo box (cmb13) or an edit (edt1).
  if (!GetDlgItemTextW(dialog, cmb13, name, MAX_PATH)) GetDlgItemTextW(dialog, edt1, name, MAX_PATH);
  seenName = name;
  if (typed) {
    if (!SetDlgItemTextW(dialog, cmb13, typed->c_str())) SetDlgItemTextW(dialog, edt1, typed->c_str());
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  } else {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

desktop::ChosenPath ask(const char* suggested) {
  Win32SaveDialog dialog([]() -> void* { return nullptr; },
                         [](std::function<void()> task) { task(); });
  std::optional<desktop::ChosenPath> answer;
  const UINT_PTR timer = SetTimer(nullptr, 0, 200, &actInDialog);
  dialog.ask(suggested, [&](desktop::ChosenPath chosen) { answer = std::move(chosen); });
  KillTimer(nullptr, timer);
  EXPECT_TRUE(answer.has_value());
  return answer.value_or(std::unexpected(std::string("no answer")));
}

TEST(SaveDialog, SuggestsTheNameAndAnswersThePathTheUserTyped) {
  const auto folder = std::filesystem::temp_directory_path();
  typed = (folder / L"预订_一号店_2026-12-14.csv").wstring();
  const auto chosen = ask("预订_一号店_2026-12-14.csv");
  EXPECT_EQ(seenName, L"预订_一号店_2026-12-14.csv");
  ASSERT_TRUE(chosen) << chosen.error();
  ASSERT_TRUE(chosen->has_value());
  EXPECT_EQ((*chosen)->filename().wstring(), L"预订_一号店_2026-12-14.csv");
  EXPECT_FALSE(std::filesystem::exists(**chosen)) << "the dialog only names the file";
}

TEST(SaveDialog, ACancelledDialogAnswersNoPath) {
  typed.reset();
  const auto chosen = ask("x.csv");
  ASSERT_TRUE(chosen) << chosen.error();
  EXPECT_FALSE(chosen->has_value());
}

}  // namespace
}  // namespace sevaro::platform::windows::host
