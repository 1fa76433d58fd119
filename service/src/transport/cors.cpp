#include "transport/cors.hpp"

#include <algorithm>

namespace sevaro {
namespace {

constexpr const char* kAllowedMethods = "GET, POST, PUT, DELETE, OPTIONS";
constexpr const char* kAllowedHeaders = "Authorization, Content-Type";
constexpr const char* kPreflightMaxAgeSeconds = "600";

void setHeader(httplib::Response& response, const char* name, const std::string& value) {
  // httplib keeps every value it is given; a header must appear once.
  if (!response.has_header(name)) response.set_header(name, value);
}

}  // namespace

CorsPolicy::CorsPolicy(std::vector<std::string> allowedOrigins)
    : allowedOrigins_(std::move(allowedOrigins)) {}

bool CorsPolicy::allows(const std::string& origin) const {
  return !origin.empty() &&
         std::find(allowedOrigins_.begin(), allowedOrigins_.end(), origin) != allowedOrigins_.end();
}

void CorsPolicy::decorate(const httplib::Request& request, httplib::Response& response) const {
  setHeader(response, "Vary", "Origin");
  const std::string origin = request.get_header_value("Origin");
  if (allows(origin)) setHeader(response, "Access-Control-Allow-Origin", origin);
}

void CorsPolicy::answerPreflight(const httplib::Request& request,
                                 httplib::Response& response) const {
  if (!allows(request.get_header_value("Origin"))) {
    response.status = 403;
    return;
  }
  decorate(request, response);
  setHeader(response, "Access-Control-Allow-Methods", kAllowedMethods);
  setHeader(response, "Access-Control-Allow-Headers", kAllowedHeaders);
  setHeader(response, "Access-Control-Max-Age", kPreflightMaxAgeSeconds);
  response.status = 204;
}

}  // namespace sevaro
