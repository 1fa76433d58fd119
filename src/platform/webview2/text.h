#pragma once

// UTF-8 <-> UTF-16 and the texts of Windows errors, for the web view's strings.

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <string>
#include <string_view>

namespace sevaro::platform::webview2 {

// Invalid sequences become U+FFFD.
std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// Overwrites the characters before the string is released: it may carry a secret.
void wipe(std::wstring& text);
void wipe(std::string& text);

// Takes a string the runtime allocated with CoTaskMemAlloc, wiping and freeing
// it; empty for nullptr.
std::string takeString(LPWSTR text);
// A CoTaskMemAlloc copy for a string the runtime frees; nullptr when out of memory.
LPWSTR coTaskCopy(std::wstring_view text);

std::string systemMessage(DWORD error);
std::string hresultMessage(HRESULT result);

}  // namespace sevaro::platform::webview2
