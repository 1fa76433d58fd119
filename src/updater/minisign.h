#pragma once

// Verifier of minisign signatures. Every wire constant and fixed layout of the
// key and signature files is named here, before any code uses it.
//
// Public key file:  "untrusted comment: <text>\n" + Base64(key blob) + "\n"
//   key blob:       algorithm "Ed" (2) | key id (8) | Ed25519 public key (32)
// Signature file:   "untrusted comment: <text>\n" + Base64(signature blob) + "\n"
//                   "trusted comment: <text>\n"   + Base64(global signature) + "\n"
//   signature blob: algorithm (2) | key id (8) | Ed25519 signature (64)
//   algorithm "ED": the signature covers BLAKE2b-512 of the file (prehashed)
//   algorithm "Ed": the signature covers the file itself (legacy)
//   global signature: Ed25519 over the 64 signature bytes followed by the
//   trusted comment's text, so the comment cannot be changed unnoticed.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace sevaro::updater::minisign {

inline constexpr std::string_view kUntrustedCommentPrefix = "untrusted comment: ";
inline constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";
inline constexpr std::string_view kKeyAlgorithm = "Ed";
inline constexpr std::string_view kPrehashedAlgorithm = "ED";
inline constexpr std::string_view kLegacyAlgorithm = "Ed";
inline constexpr std::size_t kAlgorithmBytes = 2;
inline constexpr std::size_t kKeyIdBytes = 8;
inline constexpr std::size_t kEd25519PublicKeyBytes = 32;
inline constexpr std::size_t kEd25519SignatureBytes = 64;
inline constexpr std::size_t kPrehashBytes = 64;  // BLAKE2b-512, no key
inline constexpr std::size_t kKeyBlobBytes = kAlgorithmBytes + kKeyIdBytes + kEd25519PublicKeyBytes;
inline constexpr std::size_t kSignatureBlobBytes =
    kAlgorithmBytes + kKeyIdBytes + kEd25519SignatureBytes;

using KeyId = std::array<std::uint8_t, kKeyIdBytes>;

struct PublicKey {
  KeyId keyId{};
  std::array<std::uint8_t, kEd25519PublicKeyBytes> key{};
};

enum class Algorithm { Prehashed, Legacy };

struct Signature {
  Algorithm algorithm = Algorithm::Prehashed;
  KeyId keyId{};
  std::array<std::uint8_t, kEd25519SignatureBytes> signature{};
  std::string trustedComment;  // without its prefix
  std::array<std::uint8_t, kEd25519SignatureBytes> globalSignature{};
};

// The text of a public key file, and that text Base64-encoded (as configured).
std::expected<PublicKey, std::string> parsePublicKeyFile(std::string_view text);
std::expected<PublicKey, std::string> parsePublicKeyBase64(std::string_view base64);

// The text of a signature file, and that text Base64-encoded (as in a manifest).
std::expected<Signature, std::string> parseSignatureFile(std::string_view text);
std::expected<Signature, std::string> parseSignatureBase64(std::string_view base64);

// Checks that the signature was made by `key` over `data` and that its trusted
// comment is the one that was signed.
std::expected<void, std::string> verify(const PublicKey& key, const Signature& signature,
                                        std::span<const std::byte> data);

// A key id as minisign prints it: 16 hexadecimal digits, last byte first.
std::string keyIdText(const KeyId& id);

// Strict Base64: the standard alphabet with padding and nothing else.
std::expected<std::string, std::string> decodeBase64(std::string_view text);

}  // namespace sevaro::updater::minisign
