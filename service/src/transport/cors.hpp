// Cross-origin access for the allowed origins: the host's asset origin and
// the browser test origins. Every answer to an allowed origin carries the
// headers, errors included.
#pragma once

#include <string>
#include <vector>

#include "transport/http_message.hpp"

namespace sevaro {

class CorsPolicy {
 public:
  explicit CorsPolicy(std::vector<std::string> allowedOrigins);

  // Adds Access-Control-Allow-Origin (and Vary) when the request's origin is allowed.
  void decorate(const Request& request, Response& response) const;

  // Answers an OPTIONS preflight: 204 with the allowed methods and headers
  // for an allowed origin, 403 without CORS headers otherwise.
  void answerPreflight(const Request& request, Response& response) const;

 private:
  bool allows(const std::string& origin) const;
  std::vector<std::string> allowedOrigins_;
};

}  // namespace sevaro
