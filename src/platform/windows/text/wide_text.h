#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sevaro::platform::windows::text {

// UTF-8 to the UTF-16 of the W functions; nothing when `utf8` is not valid UTF-8.
std::optional<std::wstring> toWide(std::string_view utf8);
// The same where any text will do: invalid sequences become U+FFFD.
std::wstring toWideReplacing(std::string_view utf8);

// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string toUtf8(std::wstring_view wide);

// "Windows error N: <the system's text for N>". `module` names a loaded DLL
// whose message table holds the code (WinHTTP's errors live in winhttp.dll).
std::string windowsErrorText(std::uint32_t code, const wchar_t* module = nullptr);

}  // namespace sevaro::platform::windows::text
