/*
 * TLS and plain TCP connections at byte level, for tests that need more control than an HTTP
 * client gives. open() creates the socket, the context and the SSL object one after another and
 * keeps them in Handles, whose destructor frees whichever of them were set. send writes all the
 * bytes. readSome polls and reads at most one chunk, and receiveAnswer and closesWithin loop over
 * it until a deadline. HalfOpenConnection makes a TCP connection that never starts TLS, and
 * statusOf reads the status code from raw answer text.
 */
#include "raw_connection.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <charconv>
#include <tuple>

#include "service_process.hpp"

namespace sevaro::testing {
namespace {

constexpr std::size_t kReadChunkBytes = std::size_t{16} * 1024;

std::string openSslError(const char* what) {
  // ERR_get_error removes the oldest queued error, so only that error is reported; an empty queue
  // leaves just the label.
  const unsigned long code = ERR_get_error();
  char text[256] = {};
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return std::string(what) + (code != 0 ? std::string(": ") + text : std::string());
}

// The Content-Length of an answer head, 0 when it has none.
std::size_t contentLength(std::string_view head) {
  // Only these two spellings are matched; any other capitalization counts as no Content-Length.
  // The leading CRLF keeps the status line from matching.
  for (const std::string_view name : {"\r\nContent-Length:", "\r\ncontent-length:"}) {
    const auto at = head.find(name);
    if (at == std::string_view::npos) continue;
    auto value = head.substr(at + name.size());
    while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
    std::size_t length = 0;
    // A value that is not a number leaves length at 0.
    std::from_chars(value.data(), value.data() + value.size(), length);
    return length;
  }
  return 0;
}

bool isCompleteAnswer(std::string_view text) {
  const auto headEnd = text.find("\r\n\r\n");
  if (headEnd == std::string_view::npos) return false;
  // Example: if the blank line starts at index 100, the body starts at 104, so Content-Length 10
  // needs at least 114 bytes. An answer without Content-Length is complete as soon as its head is.
  return text.size() - (headEnd + 4) >= contentLength(text.substr(0, headEnd + 2));
}

}  // namespace

struct RawConnection::Handles {
  int socket = -1;
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;

  Handles() = default;
  Handles(const Handles&) = delete;
  Handles& operator=(const Handles&) = delete;
  // Each handle is freed only if it was set, so an open() that fails partway releases exactly what
  // it created: first the SSL object, then the context, then the socket.
  ~Handles() {
    if (ssl) SSL_free(ssl);
    if (context) SSL_CTX_free(context);
    if (socket >= 0) ::close(socket);
  }
};

RawConnection::RawConnection(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}
RawConnection::RawConnection(RawConnection&&) noexcept = default;
RawConnection& RawConnection::operator=(RawConnection&&) noexcept = default;
RawConnection::~RawConnection() = default;

std::expected<RawConnection, std::string> RawConnection::open(int port) {
  ignoreBrokenConnections();
  auto handles = std::make_unique<Handles>();
  // SOCK_CLOEXEC keeps this descriptor from being inherited by programs started with exec.
  handles->socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (handles->socket < 0) return std::unexpected("socket failed");
  const int yes = 1;
  setsockopt(handles->socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(handles->socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) !=
      0) {
    return std::unexpected("connect failed");
  }
  handles->context = SSL_CTX_new(TLS_client_method());
  if (!handles->context) return std::unexpected(openSslError("SSL_CTX_new"));
  if (SSL_CTX_load_verify_locations(handles->context, kCaCert, nullptr) != 1) {
    return std::unexpected(openSslError("cannot load the local CA"));
  }
  // With SSL_VERIFY_PEER and only the local CA loaded, the handshake fails on any other
  // certificate.
  SSL_CTX_set_verify(handles->context, SSL_VERIFY_PEER, nullptr);
  // A read that finds only a session ticket returns instead of blocking.
  SSL_CTX_clear_mode(handles->context, SSL_MODE_AUTO_RETRY);
  handles->ssl = SSL_new(handles->context);
  if (!handles->ssl) return std::unexpected(openSslError("SSL_new"));
  SSL_set_fd(handles->ssl, handles->socket);
  SSL_set_tlsext_host_name(handles->ssl, "127.0.0.1");
  SSL_set1_host(handles->ssl, "127.0.0.1");
  if (SSL_connect(handles->ssl) != 1) return std::unexpected(openSslError("TLS handshake"));
  return RawConnection(std::move(handles));
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    std::size_t written = 0;
    // Loops until every byte is written; a failed write returns false, and part of the bytes may
    // already have been sent.
    if (SSL_write_ex(handles_->ssl, bytes.data(), bytes.size(), &written) != 1) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

std::string RawConnection::readSome(std::chrono::milliseconds timeout, bool& closed) {
  closed = false;
  // Decrypted bytes already buffered inside OpenSSL do not show up on the socket, so poll is
  // skipped when some are pending; a poll timeout returns nothing and does not set closed.
  if (SSL_pending(handles_->ssl) == 0) {
    pollfd poller{handles_->socket, POLLIN, 0};
    if (poll(&poller, 1, static_cast<int>(timeout.count())) <= 0) return {};
  }
  // Each call returns at most one 16 KiB chunk; longer answers need more calls.
  std::string bytes(kReadChunkBytes, '\0');
  std::size_t read = 0;
  if (SSL_read_ex(handles_->ssl, bytes.data(), bytes.size(), &read) != 1) {
    const int error = SSL_get_error(handles_->ssl, 0);
    // A record that arrived only in part: wait for the rest on the next call.
    if (error == SSL_ERROR_WANT_READ) return {};
    // Any other failure, including a clean TLS close, counts as a closed connection.
    closed = true;
    return {};
  }
  bytes.resize(read);
  return bytes;
}

std::string RawConnection::receiveAnswer(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string answer;
  while (!isCompleteAnswer(answer)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // When the deadline passes, whatever has arrived is returned, possibly an empty or partial
    // answer.
    if (left.count() <= 0) break;
    bool closed = false;
    answer += readSome(left, closed);
    if (closed) break;
  }
  return answer;
}

// Bytes read while waiting are discarded; returns true only when readSome reports a close, and
// false when the deadline passes first.
bool RawConnection::closesWithin(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    bool closed = false;
    readSome(left, closed);
    if (closed) return true;
  }
}

HalfOpenConnection::HalfOpenConnection(int port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // A failed socket call leaves socket_ negative, and the destructor then skips close; the result
  // of connect is ignored.
  if (socket_ >= 0) {
    std::ignore = ::connect(socket_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
}

HalfOpenConnection::~HalfOpenConnection() {
  if (socket_ >= 0) ::close(socket_);
}

int statusOf(std::string_view answer) {
  constexpr std::string_view kVersion = "HTTP/1.1 ";
  // Anything that does not start with "HTTP/1.1 " gives 0; otherwise the next three characters are
  // parsed, so "HTTP/1.1 404 Not Found" gives 404, and non-digits leave 0.
  if (!answer.starts_with(kVersion)) return 0;
  int status = 0;
  const auto digits = answer.substr(kVersion.size(), 3);
  std::from_chars(digits.data(), digits.data() + digits.size(), status);
  return status;
}

}  // namespace sevaro::testing
