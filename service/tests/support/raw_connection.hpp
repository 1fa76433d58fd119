// One TLS connection to the service that sends exactly the bytes it is given,
// for requests a regular HTTP client will not make: headers sent a byte at a
// time, bodies announced but never sent, chunked uploads of any size.
#pragma once

#include <openssl/ssl.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

namespace sevaro::testing {

class RawConnection {
 public:
  // Connects to 127.0.0.1:port and completes the handshake, trusting only the local CA.
  static std::expected<RawConnection, std::string> open(int port);

  RawConnection(RawConnection&&) noexcept;
  RawConnection& operator=(RawConnection&&) noexcept;
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;
  ~RawConnection();

  // False once the service has closed the connection (or reset it).
  bool send(std::string_view bytes);

  // What arrives within `timeout`, up to the end of one HTTP answer whose
  // head and Content-Length body are complete, or until the service closes.
  std::string receiveAnswer(std::chrono::milliseconds timeout);

  // True when the service closes the connection within `timeout`; bytes that
  // arrive meanwhile are read and dropped.
  bool closesWithin(std::chrono::milliseconds timeout);

 private:
  struct Handles;
  explicit RawConnection(std::unique_ptr<Handles> handles);
  // Waits up to `timeout` for bytes; "" with `closed` set when the peer closed.
  std::string readSome(std::chrono::milliseconds timeout, bool& closed);

  std::unique_ptr<Handles> handles_;
};

// A TCP connection to 127.0.0.1:port that never starts its TLS handshake.
class HalfOpenConnection {
 public:
  explicit HalfOpenConnection(int port);
  HalfOpenConnection(const HalfOpenConnection&) = delete;
  HalfOpenConnection& operator=(const HalfOpenConnection&) = delete;
  ~HalfOpenConnection();

 private:
  int socket_;
};

// The status of an HTTP answer's first line, 0 when there is none.
int statusOf(std::string_view answer);

}  // namespace sevaro::testing
