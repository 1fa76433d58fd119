#pragma once

#include "updater/https_client.h"

namespace sevaro::platform::windows::update {

// HTTPS GET over WinHTTP, blocking its caller while WinHTTP works
// asynchronously. Redirects are followed here rather than by WinHTTP, so that
// every hop is checked to be HTTPS before a request is sent. Time-outs limit
// name resolution, connecting and each send or receive, not the whole
// transfer. A stop request ends the wait at once and closes the request. Each
// call is independent, so calls may run on several threads.
class WinHttpClient : public updater::HttpsClient {
 public:
  std::expected<void, updater::TransferError> get(const updater::HttpsRequest& request,
                                                  const HeadHandler& onHead,
                                                  const BodyHandler& onBody,
                                                  std::stop_token stop) override;
};

}  // namespace sevaro::platform::windows::update
