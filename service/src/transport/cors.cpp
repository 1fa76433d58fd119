/*
 * Adds CORS headers for origins on a fixed list and answers OPTIONS preflights; answerPreflight
 * reuses decorate for the origin header.
 */
#include "transport/cors.hpp"

#include <algorithm>

namespace sevaro {
namespace {

constexpr const char* kAllowedMethods = "GET, POST, PUT, DELETE, OPTIONS";
constexpr const char* kAllowedHeaders = "Authorization, Content-Type";
constexpr const char* kPreflightMaxAgeSeconds = "600";

// Response::setHeader keeps a header already set under the same name, so these never overwrite
// one.
void setHeader(Response& response, const char* name, const std::string& value) {
  response.setHeader(name, value);
}

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> allowedOrigins)
    : allowedOrigins_(std::move(allowedOrigins)) {}

// Exact, case-sensitive match; an absent Origin header reads as empty and is never allowed.
bool CorsPolicy::allows(const std::string& origin) const {
  return !origin.empty() &&
         std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) != allowedOrigins_.end();
}

void CorsPolicy::decorate(const Request& request, Response& response) const {
  // Vary goes on every answer, allowed or not, so a shared cache does not hand one origin's answer
  // to another.
  setHeader(response, "Vary", "Origin");
  const std::string origin = request.header("Origin");
  if (allows(origin)) setHeader(response, "Access-Control-Allow-Origin", origin);
}

void CorsPolicy::answerPreflight(const Request& request, Response& response) const {
  if (!allows(request.header("Origin"))) {
    response.status = 403;
    return;
  }
  decorate(request, response);
  setHeader(response, "Access-Control-Allow-Methods", kAllowedMethods);
  setHeader(response, "Access-Control-Allow-Headers", kAllowedHeaders);
  // Browsers may reuse this preflight answer for 600 seconds.
  setHeader(response, "Access-Control-Max-Age", kPreflightMaxAgeSeconds);
  response.status = 204;
}

}  // namespace sevaro
