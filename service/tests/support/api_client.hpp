// An HTTPS client for the service that trusts only the local CA.
#pragma once

#include <httplib.h>

#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace sevaro::testing {

inline constexpr const char* kDemoPassword = "demo123456";

struct Reply {
  int status = 0;  // 0 when no answer arrived
  std::string text;
  nlohmann::json body;  // null unless the answer was JSON
  httplib::Headers headers;

  std::string header(const std::string& name) const;
  // The envelope's code, or -1 when the body has none.
  int code() const;
  const nlohmann::json& data() const { return body.at("data"); }
};

class ApiClient {
 public:
  explicit ApiClient(int port);

  // Sent as "Authorization: Bearer <token>" with every later request; "" sends none.
  void setToken(std::string token) { token_ = std::move(token); }
  const std::string& token() const { return token_; }

  Reply get(const std::string& path, const httplib::Headers& headers = {});
  Reply del(const std::string& path, const httplib::Headers& headers = {});
  Reply options(const std::string& path, const httplib::Headers& headers);
  Reply post(const std::string& path, const nlohmann::json& body,
             const httplib::Headers& headers = {});
  Reply put(const std::string& path, const nlohmann::json& body,
            const httplib::Headers& headers = {});
  // Any method with a raw body (malformed JSON and the like); an empty body sends none.
  Reply send(const std::string& method, const std::string& path, const std::string& body,
             const httplib::Headers& headers = {});

  // Fetches a captcha and signs in with the fixed test captcha; keeps the token.
  std::expected<nlohmann::json, std::string> signIn(const std::string& phone,
                                                    const std::string& password = kDemoPassword);

 private:
  httplib::Headers withToken(const httplib::Headers& headers) const;
  std::unique_ptr<httplib::SSLClient> client_;  // behind a pointer so that clients can move
  std::string token_;
};

}  // namespace sevaro::testing
