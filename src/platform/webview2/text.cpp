/*
 * UTF-8 and UTF-16 conversion and memory helpers for use around Windows and COM calls. wide and
 * narrow first ask the API for the output length, then convert into a buffer of that size. wipe
 * and takeString zero text before clearing or freeing it, coTaskCopy makes COM-allocated copies,
 * and the last two functions turn error codes into readable text.
 */
#include "platform/webview2/text.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>

namespace sevaro::platform::webview2 {

// Empty input returns early, because the API fails on a zero length instead of returning zero.
std::wstring wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

std::string narrow(std::wstring_view utf16) {
  if (utf16.empty()) return {};
  const int size = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()),
                                       nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

void wipe(std::wstring& text) {
  // SecureZeroMemory is not optimised away the way a plain memset before clear() may be. clear()
  // keeps the capacity.
  SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

void wipe(std::string& text) {
  SecureZeroMemory(text.data(), text.size());
  text.clear();
}

// Takes ownership of a string allocated with CoTaskMemAlloc: a null pointer gives an empty string,
// and otherwise the original is zeroed and freed after conversion.
std::string takeString(LPWSTR text) {
  if (!text) return {};
  const std::size_t length = std::wcslen(text);
  std::string out = narrow({text, length});
  SecureZeroMemory(text, length * sizeof(wchar_t));
  CoTaskMemFree(text);
  return out;
}

LPWSTR coTaskCopy(std::wstring_view text) {
  // One extra character is allocated for the terminator. The caller frees the result with
  // CoTaskMemFree; nullptr means the allocation failed.
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  std::wmemcpy(copy, text.data(), text.size());
  copy[text.size()] = L'\0';
  return copy;
}

std::string systemMessage(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the API allocate buffer, which LocalFree releases. A
  // message ending in "\r\n" comes out as "text (error N)", and when no message exists the result
  // is just "error N".
  std::string text = length ? narrow({buffer, length}) : std::string();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  char code[32];
  std::snprintf(code, sizeof code, "error %lu", static_cast<unsigned long>(error));
  return text.empty() ? std::string(code) : text + " (" + code + ")";
}

std::string hresultMessage(HRESULT result) {
  char code[32];
  // The value is cast to unsigned so that a failing HRESULT prints as eight hex digits, for
  // example 0x80004005.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(code);
}

}  // namespace sevaro::platform::webview2
