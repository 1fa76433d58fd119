/*
 * Parses minisign public key and signature files and checks a package against them with libsodium.
 * A file's text is split into lines, and each Base64 line is decoded into a fixed-size blob.
 * Fields are then copied out at the offsets given by the header's layout constants. The Base64
 * variants first decode the configured or manifest form and then parse the resulting file text.
 * verify checks the key id, then the Ed25519 signature over the data or its BLAKE2b digest, and
 * finally the global signature over the trusted comment.
 */
#include "updater/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace sevaro::updater::minisign {
namespace {

// The function-local static makes sodium_init run once, at the first call from any thread; its
// result is not used further.
void initSodium() {
  // sodium_init() is safe to call repeatedly and from several threads.
  static const bool ready = sodium_init() >= 0;
  (void)ready;
}

// Splits a file's text into its lines; a final newline ends the last line,
// and a carriage return before a newline is dropped.
std::vector<std::string_view> lines(std::string_view text) {
  // "a\r\nb\n" gives {"a", "b"} and "a\n\nb" gives {"a", "", "b"}. A final newline adds no empty
  // line, because the loop stops once the text is empty; empty text gives no lines.
  std::vector<std::string_view> out;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return out;
}

// A Base64 line that must decode to exactly `size` bytes.
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, std::string> decodeFixed(std::string_view line,
                                                                    std::string_view what) {
  auto bytes = decodeBase64(line);
  if (!bytes) return std::unexpected(std::string(what) + " is not valid Base64");
  // For example, "the public key line has 41 bytes instead of 42".
  if (bytes->size() != N) {
    return std::unexpected(std::string(what) + " has " + std::to_string(bytes->size()) +
                           " bytes instead of " + std::to_string(N));
  }
  std::array<std::uint8_t, N> out{};
  std::memcpy(out.data(), bytes->data(), N);
  return out;
}

std::string_view algorithmOf(std::span<const std::uint8_t> blob) {
  // Reads the first two blob bytes as text. Callers only pass the fixed 42- or 74-byte blobs, so
  // two bytes are always there.
  return {reinterpret_cast<const char*>(blob.data()), kAlgorithmBytes};
}

}  // namespace

std::expected<std::string, std::string> decodeBase64(std::string_view text) {
  initSodium();
  // Every 4 Base64 characters decode to at most 3 bytes, plus 3 bytes of slack. A 56-character key
  // line gets a 45-byte buffer and decodes to 42 bytes.
  std::string out(text.size() / 4 * 3 + 3, '\0');
  std::size_t length = 0;
  const char* end = nullptr;
  // No ignore characters are passed, so whitespace is refused. end must reach the end of the text,
  // so trailing characters that were not decoded also fail.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(),
                        text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
      end != text.data() + text.size()) {
    return std::unexpected("not valid Base64");
  }
  out.resize(length);
  return out;
}

std::string keyIdText(const KeyId& id) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // Bytes are taken from last to first, two uppercase hex digits each, so an id ending in 0xAB
  // starts its text with "AB".
  for (auto byte = id.rbegin(); byte != id.rend(); ++byte) {
    out += kHex[*byte >> 4];
    out += kHex[*byte & 0x0F];
  }
  return out;
}

std::expected<PublicKey, std::string> parsePublicKeyFile(std::string_view text) {
  const auto parts = lines(text);
  // Exactly two lines are required: a final newline is allowed, but any extra line, even a blank
  // one, is refused.
  if (parts.size() != 2 || !parts[0].starts_with(kUntrustedCommentPrefix)) {
    return std::unexpected(
        "the public key is malformed: it needs an untrusted comment line and a key line");
  }
  auto blob = decodeFixed<kKeyBlobBytes>(parts[1], "the public key line");
  if (!blob) return std::unexpected(blob.error());
  if (algorithmOf(*blob) != kKeyAlgorithm) {
    return std::unexpected("the public key is not an Ed25519 minisign key");
  }
  PublicKey key;
  // The key id sits at blob bytes 2..9 and the public key at 10..41.
  std::memcpy(key.keyId.data(), blob->data() + kAlgorithmBytes, kKeyIdBytes);
  std::memcpy(key.key.data(), blob->data() + kAlgorithmBytes + kKeyIdBytes, kEd25519PublicKeyBytes);
  return key;
}

std::expected<PublicKey, std::string> parsePublicKeyBase64(std::string_view base64) {
  auto text = decodeBase64(base64);
  if (!text) return std::unexpected("the public key is not valid Base64");
  return parsePublicKeyFile(*text);
}

std::expected<Signature, std::string> parseSignatureFile(std::string_view text) {
  const auto parts = lines(text);
  // Four lines in order: untrusted comment, signature blob, trusted comment and global signature.
  if (parts.size() != 4 || !parts[0].starts_with(kUntrustedCommentPrefix) ||
      !parts[2].starts_with(kTrustedCommentPrefix)) {
    return std::unexpected(
        "the signature is malformed: it needs an untrusted comment, the signature, a trusted "
        "comment and the global signature, one a line");
  }
  auto blob = decodeFixed<kSignatureBlobBytes>(parts[1], "the signature line");
  if (!blob) return std::unexpected(blob.error());
  auto global = decodeFixed<kEd25519SignatureBytes>(parts[3], "the global signature line");
  if (!global) return std::unexpected(global.error());

  Signature signature;
  const std::string_view algorithm = algorithmOf(*blob);
  // The two algorithm texts differ only in case: "ED" is prehashed and "Ed" is legacy.
  if (algorithm == kPrehashedAlgorithm) {
    signature.algorithm = Algorithm::Prehashed;
  } else if (algorithm == kLegacyAlgorithm) {
    signature.algorithm = Algorithm::Legacy;
  } else {
    return std::unexpected("the signature uses an unsupported algorithm");
  }
  // In the 74-byte blob, the key id sits at bytes 2..9 and the signature at 10..73.
  std::memcpy(signature.keyId.data(), blob->data() + kAlgorithmBytes, kKeyIdBytes);
  std::memcpy(signature.signature.data(), blob->data() + kAlgorithmBytes + kKeyIdBytes,
              kEd25519SignatureBytes);
  // The comment is copied into a string, since parts only views the caller's text.
  signature.trustedComment = parts[2].substr(kTrustedCommentPrefix.size());
  signature.globalSignature = *global;
  return signature;
}

std::expected<Signature, std::string> parseSignatureBase64(std::string_view base64) {
  auto text = decodeBase64(base64);
  if (!text) return std::unexpected("the signature is not valid Base64");
  return parseSignatureFile(*text);
}

std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        std::span<const std::byte> data) {
  initSodium();
  // The ids are compared first so a wrong key gets its own message, rather than a generic
  // signature mismatch.
  if (signature.keyId != key.keyId) {
    return std::unexpected("the package was signed with another key (key id " +
                           keyIdText(signature.keyId) + ", expected " + keyIdText(key.keyId) + ")");
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  int verified = -1;
  if (signature.algorithm == Algorithm::Prehashed) {
    // Prehashed signatures cover the 64-byte unkeyed BLAKE2b digest of the whole data, not the
    // data itself.
    std::array<unsigned char, kPrehashBytes> digest{};
    crypto_generichash(digest.data(), digest.size(), bytes, data.size(), nullptr, 0);
    verified = crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(),
                                           key.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(signature.signature.data(), bytes, data.size(), key.key.data());
  }
  if (verified != 0) return std::unexpected("the signature does not match the package");

  // The globally signed message is the 64 signature bytes followed by the comment text. An altered
  // trusted comment fails here even when the package signature matched.
  std::vector<unsigned char> signedComment(signature.signature.begin(), signature.signature.end());
  signedComment.insert(signedComment.end(), signature.trustedComment.begin(),
                       signature.trustedComment.end());
  if (crypto_sign_verify_detached(signature.globalSignature.data(), signedComment.data(),
                                  signedComment.size(), key.key.data()) != 0) {
    return std::unexpected("the trusted comment does not match its signature");
  }
  return {};
}

}  // namespace sevaro::updater::minisign
