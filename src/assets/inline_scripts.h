#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sevaro::assets {

// The text of every inline <script> element (one without a src attribute) of an
// HTML page, in document order, exactly as written.
std::vector<std::string_view> inlineScriptsOf(std::string_view html);

// The CSP hash source of a script text: "'sha256-" + Base64(SHA-256(text)) + "'".
std::string cspHashSource(std::string_view text);

}  // namespace sevaro::assets
