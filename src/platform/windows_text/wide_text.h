#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sevaro::platform::windows_text {

// UTF-8 <-> UTF-16 for the W functions; invalid sequences become U+FFFD.
std::wstring toWide(std::string_view text);
std::string toUtf8(std::wstring_view text);

// The system's text for a Windows error code, with the code: "... (error 5)".
std::string errorText(DWORD code);

}  // namespace sevaro::platform::windows_text
