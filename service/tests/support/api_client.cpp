/*
 * HTTPS test client for the service. Each request passes through withToken, which adds the stored
 * bearer token, and its result is turned into a Reply by toReply. A Reply keeps the status, raw
 * text and headers, plus the body parsed as JSON, and reads the envelope's "code" and "data".
 * signIn runs the captcha request and then the login request, and stores the returned token for
 * every later request.
 */
#include "api_client.hpp"

#include "service_process.hpp"

namespace sevaro::testing {
namespace {

Reply toReply(const httplib::Result& result) {
  Reply reply;
  // No result means the request never got an answer, so status stays 0 and body stays null.
  if (!result) return reply;
  reply.status = result->status;
  reply.text = result->body;
  reply.headers = result->headers;
  // Parsing without exceptions marks invalid JSON as discarded, which is then turned into null so
  // callers see one "not JSON" value.
  reply.body = nlohmann::json::parse(reply.text, nullptr, false);
  if (reply.body.is_discarded()) reply.body = nullptr;
  return reply;
}

}  // namespace

std::string Reply::header(const std::string& name) const {
  const auto found = headers.find(name);
  // A missing header gives an empty string; with repeated headers, the first one stored is
  // returned.
  return found == headers.end() ? std::string() : found->second;
}

int Reply::code() const {
  // Any body that is not an object with an integer "code" gives -1; for example, {"code":"0"}
  // gives -1, not 0.
  if (!body.is_object() || !body.contains("code") || !body["code"].is_number_integer()) return -1;
  return body["code"].get<int>();
}

ApiClient::ApiClient(int port) : client_(std::make_unique<httplib::SSLClient>("127.0.0.1", port)) {
  ignoreBrokenConnections();
  // Only the certificate at kCaCert is trusted, and verification is on, so a server certificate
  // not signed by it fails the request.
  client_->set_ca_cert_path(kCaCert);
  client_->enable_server_certificate_verification(true);
  // A new connection per request: the service closes a kept-alive one after
  // a few idle seconds, and a slow build (sanitizers, a loaded machine) can
  // leave a client idle that long between two requests.
  client_->set_keep_alive(false);
  client_->set_tcp_nodelay(true);
  client_->set_connection_timeout(10, 0);
  // A connection attempt may take up to 10 seconds and a read up to 60 seconds.
  client_->set_read_timeout(60, 0);
}

httplib::Headers ApiClient::withToken(const httplib::Headers& headers) const {
  httplib::Headers all = headers;
  // An Authorization header given by the caller takes precedence over the stored token, which lets
  // a test send a wrong or malformed one.
  if (!token_.empty() && !all.contains("Authorization")) {
    all.emplace("Authorization", "Bearer " + token_);
  }
  return all;
}

Reply ApiClient::get(const std::string& path, const httplib::Headers& headers) {
  return toReply(client_->Get(path, withToken(headers)));
}

Reply ApiClient::del(const std::string& path, const httplib::Headers& headers) {
  return toReply(client_->Delete(path, withToken(headers)));
}

Reply ApiClient::options(const std::string& path, const httplib::Headers& headers) {
  // Unlike the other methods, this sends only the given headers and never adds the token.
  return toReply(client_->Options(path, headers));
}

Reply ApiClient::post(const std::string& path, const nlohmann::json& body,
                      const httplib::Headers& headers) {
  return toReply(client_->Post(path, withToken(headers), body.dump(), "application/json"));
}

Reply ApiClient::put(const std::string& path, const nlohmann::json& body,
                     const httplib::Headers& headers) {
  return toReply(client_->Put(path, withToken(headers), body.dump(), "application/json"));
}

Reply ApiClient::send(const std::string& method, const std::string& path, const std::string& body,
                      const httplib::Headers& headers) {
  httplib::Request request;
  request.method = method;
  request.path = path;
  request.headers = withToken(headers);
  // An empty body sends neither a body nor a Content-Type header.
  if (!body.empty()) {
    request.body = body;
    request.set_header("Content-Type", "application/json");
  }
  return toReply(client_->send(request));
}

std::expected<nlohmann::json, std::string> ApiClient::signIn(const std::string& phone,
                                                             const std::string& password) {
  const Reply captcha = get("/api/v1/desktop/auth/captcha");
  // The login needs the captchaId issued by this request, so a failed captcha request stops the
  // sign-in here.
  if (captcha.code() != 0) return std::unexpected("captcha failed: " + captcha.text);
  const Reply login =
      post("/api/v1/desktop/auth/login", {{"phone", phone},
                                          {"password", password},
                                          {"captchaId", captcha.data()["captchaId"]},
                                          {"captchaCode", kTestCaptcha}});
  if (login.code() != 0) return std::unexpected("sign-in failed: " + login.text);
  // The token is stored only after a successful login; a failure leaves any earlier token in
  // place.
  token_ = login.data()["token"].get<std::string>();
  return login.data();
}

}  // namespace sevaro::testing
