#pragma once

#include <optional>
#include <string>

#include "updater/https_client.h"

namespace sevaro::platform::linux_os::update {

// Development and test builds: the loopback service presents a certificate
// from the local CA, which the system does not trust. For requests to
// `hostPort` that one certificate (PEM) is trusted as well. Release builds
// pass no pin and trust the system's authorities only.
struct PinnedCertificate {
  std::string hostPort;
  std::string certificatePem;
};

// HTTPS GET over libcurl, HTTPS only (also when following redirects), with a
// connect time-out and a stall time-out instead of a limit on the whole
// transfer. Each call is independent, so calls may run on several threads.
class CurlHttpsClient : public updater::HttpsClient {
 public:
  explicit CurlHttpsClient(std::optional<PinnedCertificate> pin = std::nullopt);

  std::expected<void, updater::TransferError> get(const updater::HttpsRequest& request,
                                                  const HeadHandler& onHead,
                                                  const BodyHandler& onBody,
                                                  std::stop_token stop) override;

 private:
  std::optional<PinnedCertificate> pin_;
};

}  // namespace sevaro::platform::linux_os::update
