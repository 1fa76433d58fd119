#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace sevaro::platform::gtk {

// Development and test builds: WebKit can only be told to accept one exact server
// certificate per host, so the service at `hostPort` is asked for its certificate,
// which is pinned for the host when it chains to `trustedPem` and names the host.
// Returns whether a certificate was pinned; a service that is not up yet is
// tried again by the caller later.
bool trustServiceCertificate(WebKitWebContext* context, std::string_view trustedPem,
                             std::string_view hostPort);

}  // namespace sevaro::platform::gtk
