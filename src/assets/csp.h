#pragma once

#include <span>
#include <string>
#include <string_view>

namespace sevaro::assets {

// The policy of pages served from the embedded assets. `serviceHost` is host:port
// of the reservation service, reached over HTTPS; `inlineScriptHashes` are CSP hash
// sources ("'sha256-...'") of the entry page's inline scripts.
//
// Inline styles need no hashes: style-src allows 'unsafe-inline' because the widget
// set injects style elements at run time, and a hash in the same directive would make
// browsers ignore 'unsafe-inline' and block those styles.
std::string packagedPolicy(std::string_view serviceHost,
                           std::span<const std::string_view> inlineScriptHashes);

// The looser policy of a page loaded from the local development server.
std::string developmentPolicy();

}  // namespace sevaro::assets
