/*
 * Converts between UTF-8 and UTF-16 for the Windows W functions and turns a Windows error code
 * into UTF-8 text. Each conversion asks the system for the output length first, then converts into
 * a string of exactly that length.
 */
#include "platform/windows_text/wide_text.h"

#include <climits>

namespace sevaro::platform::windows_text {

std::wstring toWide(std::string_view text) {
  // Empty input and input over INT_MAX units both return an empty string, since the Win32 calls
  // take the length as an int.
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
  return wide;
}

std::string toUtf8(std::wstring_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length,
                      nullptr, nullptr);
  return utf8;
}

std::string errorText(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  // With no buffer the length is 0, so message starts empty.
  std::wstring message(buffer ? buffer : L"", length);
  if (buffer) LocalFree(buffer);
  // Trailing line breaks, spaces and full stops are trimmed so the text reads as a clause before
  // the code, e.g. "Access is denied.\r\n" becomes "Access is denied (error 5)".
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.'))
    message.pop_back();
  std::string text = toUtf8(message);
  // When the system has no text for the code, a generic phrase stands in, so the code is still
  // reported.
  if (text.empty()) text = "Windows error";
  return text + " (error " + std::to_string(code) + ")";
}

}  // namespace sevaro::platform::windows_text
