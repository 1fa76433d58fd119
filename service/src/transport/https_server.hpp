// The HTTPS server: a few I/O threads (one per core) read and write every
// connection without blocking, and hand each request whole to a bounded pool
// of work threads (database, password checks). Keeps Boost out of every other
// file: only https_server.cpp includes it.
//
// Requests are read strictly: header lines and the whole header have a size
// limit (431), a body at most kMaxRequestBodyBytes in any framing (413), and
// ambiguous framing (two Content-Length, a length that is not decimal, both
// Content-Length and Transfer-Encoding) is refused (400). Each step has a
// deadline (handshake, idle keep-alive, header, body, answer), so idle or
// slow connections cost memory only. A connection whose request is left
// partly unread ends with its answer, after a short lingering close that
// lets the client read the answer while it is still sending.
#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "transport/router.hpp"

namespace sevaro {

struct ServerSettings {
  std::string address;  // numeric, e.g. "127.0.0.1"
  int port = 0;         // 0 picks a free port
  std::filesystem::path certificate;
  std::filesystem::path privateKey;
};

struct ServerError {
  enum class Kind { Certificate, Listen } kind;
  std::string message;
};

class HttpsServer {
 public:
  // Loads the certificate and binds the port.
  static std::expected<std::unique_ptr<HttpsServer>, ServerError> open(
      const ServerSettings& settings);
  HttpsServer(const HttpsServer&) = delete;
  HttpsServer& operator=(const HttpsServer&) = delete;
  ~HttpsServer();

  int port() const;
  // Serves the router's routes until stop(); the calling thread is one of
  // the I/O threads. The router must outlive the server.
  void run(Router& router);
  // Stops serving; from any thread.
  void stop();

  struct State;

 private:
  explicit HttpsServer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace sevaro
