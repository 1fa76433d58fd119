/*
 * Builds content security policy strings. The packaged policy allows scripts from self plus each
 * given hash, and connections only to self and the HTTPS service host. The development policy also
 * allows eval and ws:, http: and https: connections, and sets no frame-ancestors.
 */
#include "assets/csp.h"

namespace sevaro::assets {

std::string packagedPolicy(std::string_view serviceHost,
                           std::span<const std::string_view> inlineScriptHashes) {
  std::string policy = "default-src 'self'; script-src 'self'";
  // Each hash is appended after a space, in the given order; an empty span leaves only 'self'.
  for (auto hash : inlineScriptHashes) policy.append(" ").append(hash);
  policy +=
      "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob: https:; "
      "font-src 'self' data:; connect-src 'self' https://";
  policy.append(serviceHost);
  policy += "; object-src 'none'; base-uri 'self'; frame-ancestors 'none'";
  return policy;
}

std::string developmentPolicy() {
  return "default-src 'self'; script-src 'self' 'unsafe-eval'; style-src 'self' 'unsafe-inline'; "
         "img-src 'self' data: blob: https:; font-src 'self' data:; "
         "connect-src 'self' ws: http: https:; object-src 'none'; base-uri 'self'";
}

}  // namespace sevaro::assets
