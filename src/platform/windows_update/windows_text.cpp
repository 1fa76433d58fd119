/*
 * Converts between UTF-8 and UTF-16 for the updater and turns a Windows error code into text. Each
 * conversion measures the output with one call and fills it with a second. Error text may come
 * from a named DLL's message table instead of the system's.
 */
#include "platform/windows_update/windows_text.h"

#include <windows.h>

namespace sevaro::platform::windows_update {

std::wstring toWide(std::string_view utf8) {
  // Empty input returns at once, because a zero length makes the conversion call fail.
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                      nullptr, nullptr);
  return utf8;
}

std::string windowsErrorText(unsigned long code, const wchar_t* module) {
  DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS;
  // A module name not loaded in this process gives a null handle, and the system's table is used
  // instead.
  HMODULE source = module != nullptr ? GetModuleHandleW(module) : nullptr;
  flags |= source != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM;
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(flags, source, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // length is 0 when FormatMessageW fails, so text stays empty.
  std::wstring text(buffer != nullptr ? buffer : L"", length);
  LocalFree(buffer);
  // Trailing line breaks, full stops and spaces are dropped before the code is appended.
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L'.' ||
                           text.back() == L' ')) {
    text.pop_back();
  }
  const std::string number = "Windows error " + std::to_string(code);
  // Without message text only the number is returned, e.g. "Windows error 5"; otherwise "<text>
  // (Windows error 5)".
  return text.empty() ? number : toUtf8(text) + " (" + number + ")";
}

}  // namespace sevaro::platform::windows_update
