#pragma once

// Development builds: the loopback service presents a certificate from the
// local CA, which the system does not trust. The web view's browser is told to
// accept that one key, and only it, by the SHA-256 of its public key.

#include <expected>
#include <string>
#include <string_view>

namespace sevaro::platform::windows::webview2 {

// The browser argument that accepts the server certificate `certificatePem`
// (one PEM certificate), or why it cannot be read.
std::expected<std::wstring, std::string> trustCertificateArgument(std::string_view certificatePem);

}  // namespace sevaro::platform::windows::webview2
