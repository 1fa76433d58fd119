#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

namespace sevaro::updater {

struct HttpsRequest {
  std::string url;
  std::string accept;     // the Accept header
  std::string userAgent;  // the User-Agent header
};

// The final answer's status line and announced size, before its body.
struct ResponseHead {
  int status = 0;
  std::optional<std::uint64_t> contentLength;
};

enum class TransferFailure {
  Network,   // connection, TLS, protocol or time-out
  Aborted,   // a handler returned false
  Cancelled  // the stop token was triggered
};

struct TransferError {
  TransferFailure failure;
  std::string message;
};

// A blocking HTTPS GET, called on a worker thread. The head handler runs once
// for the final answer (after redirects), then the body handler for each piece
// as it arrives; either returning false aborts the transfer. Only HTTPS is
// used, also for redirects.
class HttpsClient {
 public:
  using HeadHandler = std::function<bool(const ResponseHead&)>;
  using BodyHandler = std::function<bool(std::span<const std::byte>)>;

  virtual ~HttpsClient() = default;
  virtual std::expected<void, TransferError> get(const HttpsRequest& request,
                                                 const HeadHandler& onHead,
                                                 const BodyHandler& onBody,
                                                 std::stop_token stop) = 0;
};

}  // namespace sevaro::updater
