/*
 * Converts text between UTF-8 and the UTF-16 of the W functions by calling the system twice: once
 * without a buffer to learn the output length, then again to fill a string of that length. toWide
 * refuses invalid UTF-8, while toWideReplacing and toUtf8 substitute U+FFFD and give an empty
 * string on any failure.
 */
#include "platform/windows/text/wide_text.h"

#include <windows.h>

#include <climits>
#include <span>

namespace sevaro::platform::windows::text {

std::optional<std::wstring> toWide(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  // The system calls take int lengths, so longer input cannot be passed.
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int size = static_cast<int>(utf8.size());
  const std::span<const char> bytes(utf8);  // sized, not NUL-terminated
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
  // With MB_ERR_INVALID_CHARS the sizing call returns 0 for an invalid sequence.
  if (units <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units) !=
      units) {
    return std::nullopt;
  }
  return wide;
}

std::wstring toWideReplacing(std::string_view utf8) {
  if (utf8.empty() || utf8.size() > INT_MAX) return {};
  const int size = static_cast<int>(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (units <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), units);
  return wide;
}

std::string toUtf8(std::wstring_view wide) {
  // A UTF-16 unit yields at most 3 bytes (a surrogate pair gives 4 for 2 units), so this bound
  // keeps the output length within int.
  if (wide.empty() || wide.size() > INT_MAX / 3) return {};
  const int units = static_cast<int>(wide.size());
  const std::span<const wchar_t> text(wide);  // sized, not NUL-terminated
  // Without WC_ERR_INVALID_CHARS an unpaired surrogate is written as U+FFFD.
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return {};
  std::string utf8(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), units, utf8.data(), size, nullptr, nullptr);
  return utf8;
}

std::string windowsErrorText(std::uint32_t code, const wchar_t* module) {
  std::string text = "Windows error " + std::to_string(code);
  // A module that is not loaded gives a null handle, and the system's table is searched instead.
  const HMODULE source = module ? GetModuleHandleW(module) : nullptr;
  wchar_t* buffer = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                         (source ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM),
                     source, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  if (length > 0 && buffer) {
    std::wstring_view message(buffer, length);
    // System messages end in a period and a line break, which are trimmed so the text follows the
    // colon cleanly.
    while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                                message.back() == L' ' || message.back() == L'.')) {
      message.remove_suffix(1);
    }
    if (!message.empty()) text.append(": ").append(toUtf8(message));
  }
  // FORMAT_MESSAGE_ALLOCATE_BUFFER leaves the buffer to the caller to free with LocalFree.
  if (buffer) LocalFree(buffer);
  return text;
}

}  // namespace sevaro::platform::windows::text
