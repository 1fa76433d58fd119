#pragma once

// UTF-8 <-> UTF-16 for the W functions, and the text of a Windows error code.

#include <string>
#include <string_view>

namespace sevaro::platform::windows_update {

std::wstring toWide(std::string_view utf8);
std::string toUtf8(std::wstring_view wide);

// "<system text> (Windows error <code>)". `module` names a DLL whose message
// table holds the code (WinHTTP's errors live in winhttp.dll), or is empty.
std::string windowsErrorText(unsigned long code, const wchar_t* module = nullptr);

}  // namespace sevaro::platform::windows_update
