#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "updater/https_client.h"

namespace sevaro::platform::windows::update {

// HTTPS GET over WinHTTP, blocking its caller while WinHTTP works
// asynchronously. Redirects are followed here rather than by WinHTTP, so that
// every hop is checked to be HTTPS before a request is sent. Time-outs limit
// name resolution, connecting and each send or receive, not the whole
// transfer. A stop request ends the wait at once and closes the request. Each
// call is independent, so calls may run on several threads.
//
// Development builds pin the local service's certificate (PEM) for its host
// ("host" or "host:port"; the port is not compared): the system's authorities
// do not vouch for it, so that host's certificate must be exactly this one.
// Release builds pin nothing.
struct PinnedCertificate {
  std::string host;
  std::string pem;
};

class WinHttpClient : public updater::HttpsClient {
 public:
  WinHttpClient() = default;
  explicit WinHttpClient(const std::optional<PinnedCertificate>& pin);

  std::expected<void, updater::TransferError> get(const updater::HttpsRequest& request,
                                                  const HeadHandler& onHead,
                                                  const BodyHandler& onBody,
                                                  std::stop_token stop) override;

 private:
  std::wstring pinnedHost_;
  std::vector<std::uint8_t> pinnedDer_;  // empty: nothing pinned
};

}  // namespace sevaro::platform::windows::update
