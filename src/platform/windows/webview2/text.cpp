/*
 * Moves strings across the COM boundary and clears text that may hold secrets: runtime-allocated
 * wide strings become UTF-8 and are zeroed before being freed, and host strings are copied into
 * task memory that the runtime frees.
 */
#include "platform/windows/webview2/text.h"

#include <objbase.h>

#include <cstdio>
#include <cwchar>

#include "platform/windows/text/wide_text.h"

namespace sevaro::platform::windows::webview2 {

void wipe(std::wstring& text) {
  SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
  text.clear();
}

void wipe(std::string& text) {
  SecureZeroMemory(text.data(), text.size());
  text.clear();
}

std::string takeString(LPWSTR text) {
  if (!text) return {};
  const std::size_t length = std::wcslen(text);
  std::string out = text::toUtf8({text, length});
  // Zeroes the runtime's buffer before freeing it, so the text does not stay behind in freed
  // memory.
  SecureZeroMemory(text, length * sizeof(wchar_t));
  CoTaskMemFree(text);
  return out;
}

LPWSTR coTaskCopy(std::wstring_view text) {
  auto* copy = static_cast<LPWSTR>(CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (!copy) return nullptr;
  std::wmemcpy(copy, text.data(), text.size());
  copy[text.size()] = L'\0';
  return copy;
}

std::string hresultMessage(HRESULT result) {
  char code[32];
  // Formats the code as unsigned hex, so E_FAIL prints as 0x80004005.
  std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(result));
  return std::string(code);
}

}  // namespace sevaro::platform::windows::webview2
