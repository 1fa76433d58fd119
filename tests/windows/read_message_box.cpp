// Waits for a message box of the program under test, writes its title and text
// (UTF-8, title on the first line) to a file and presses its OK button, so that
// a program that stops on one can be checked and ended as a user would.
// Usage: read_message_box <output file> <seconds to wait>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

#include "platform/windows/text/wide_text.h"

namespace {

namespace text = sevaro::platform::windows::text;

std::wstring textOf(HWND window) {
  wchar_t buffer[4096];
  const int length = GetWindowTextW(window, buffer, 4096);
  return std::wstring(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

struct Found {
  HWND box = nullptr;
  std::wstring text;
};

BOOL CALLBACK findStatic(HWND child, LPARAM data) {
  wchar_t kind[64];
  GetClassNameW(child, kind, 64);
  if (_wcsicmp(kind, L"Static") == 0) {
    const std::wstring text = textOf(child);
    if (!text.empty()) {
      reinterpret_cast<Found*>(data)->text = text;
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CALLBACK findBox(HWND window, LPARAM data) {
  wchar_t kind[64];
  GetClassNameW(window, kind, 64);
  if (wcscmp(kind, L"#32770") != 0 || !IsWindowVisible(window)) return TRUE;
  auto* found = reinterpret_cast<Found*>(data);
  found->box = window;
  EnumChildWindows(window, findStatic, data);
  return FALSE;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  const DWORD deadline = GetTickCount() + static_cast<DWORD>(_wtoi(argv[2])) * 1000;
  Found found;
  while (!found.box || found.text.empty()) {
    if (GetTickCount() > deadline) return 1;
    found = {};
    EnumWindows(findBox, reinterpret_cast<LPARAM>(&found));
    if (!found.box || found.text.empty()) Sleep(200);
  }
  FILE* file = _wfopen(argv[1], L"wb");
  if (!file) return 3;
  std::fputs((text::toUtf8(textOf(found.box)) + "\n" + text::toUtf8(found.text) + "\n").c_str(), file);
  std::fclose(file);
  PostMessageW(found.box, WM_COMMAND, IDOK, 0);
  return 0;
}
