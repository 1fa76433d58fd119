// libFuzzer target: the minisign signature and public key parsers, and the
// verification of whatever parses against a fixed key.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "updater/minisign.h"

namespace {

// A minisign public key file, Base64-encoded (its secret key is not kept).
constexpr std::string_view kPublicKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgQUEyM0Q5NjIzRTIxMEFGQwpSV1Q4Q2lFK1l0a2pxdn"
    "hKdUk1aWY5am5Zb0FPTXJrM1ZGY1ZiT0ZaRjIybzd4SDBLL0daZTdXRQo=";

}  // namespace

// Results land here so that the calls are kept.
static volatile bool sink = false;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace sevaro::updater::minisign;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static const PublicKey key = *parsePublicKeyBase64(kPublicKey);
  sink = parsePublicKeyFile(text).has_value();
  sink = parsePublicKeyBase64(text).has_value();
  sink = parseSignatureBase64(text).has_value();
  if (auto signature = parseSignatureFile(text)) {
    sink = verify(key, *signature, std::as_bytes(std::span(data, size))).has_value();
    auto sameKey = *signature;
    sameKey.keyId = key.keyId;
    sink = verify(key, sameKey, std::as_bytes(std::span(data, size))).has_value();
  }
  return 0;
}
