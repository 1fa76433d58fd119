#pragma once

// The web view's strings: wiping them, and those the runtime allocates or frees.

#include <windows.h>

#include <string>
#include <string_view>

namespace sevaro::platform::windows::webview2 {

// Overwrites the characters before the string is released: it may carry a secret.
void wipe(std::wstring& text);
void wipe(std::string& text);

// Takes a string the runtime allocated with CoTaskMemAlloc, wiping and freeing
// it; empty for nullptr.
std::string takeString(LPWSTR text);
// A CoTaskMemAlloc copy for a string the runtime frees; nullptr when out of memory.
LPWSTR coTaskCopy(std::wstring_view text);

std::string hresultMessage(HRESULT result);

}  // namespace sevaro::platform::windows::webview2
