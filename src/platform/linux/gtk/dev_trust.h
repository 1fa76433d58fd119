#pragma once

#include <webkit2/webkit2.h>

#include <string_view>

namespace sevaro::platform::linux_os::gtk {

// Development and test builds: the loopback service presents a certificate from
// the local CA, which the system does not trust. WebKit accepts one exact server
// certificate per host, so the service's own certificate is pinned for its host.
// Returns whether the certificate could be read and pinned.
bool trustServiceCertificate(WebKitWebContext* context, std::string_view certificatePem,
                             std::string_view hostPort);

}  // namespace sevaro::platform::linux_os::gtk
