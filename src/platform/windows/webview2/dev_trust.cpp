/*
 * Turns one PEM certificate into a browser switch that pins its public key. The Base64 text is
 * decoded to DER and parsed as X.509. Its SubjectPublicKeyInfo is hashed with SHA-256, and the
 * digest is Base64-encoded onto the SPKI-list switch. Each step reports its own failure as text
 * through std::expected, so the caller gets either the whole argument or a reason.
 */
#include "platform/windows/webview2/dev_trust.h"

#include <windows.h>
// wincrypt.h builds on the types of windows.h.
#include <wincrypt.h>

#include <memory>
#include <vector>

namespace sevaro::platform::windows::webview2 {

namespace {

constexpr const wchar_t* kSpkiListSwitch = L"--ignore-certificate-errors-spki-list=";
constexpr DWORD kSha256Bytes = 32;

struct CertificateFree {
  void operator()(PCCERT_CONTEXT certificate) const { CertFreeCertificateContext(certificate); }
};

}  // namespace

std::expected<std::wstring, std::string> trustCertificateArgument(std::string_view certificatePem) {
  // CryptStringToBinaryA is called twice: first with no buffer, to learn the DER size in derBytes,
  // then to fill a buffer of that size. The header mode expects the BEGIN/END lines around the
  // Base64.
  DWORD derBytes = 0;
  if (!CryptStringToBinaryA(certificatePem.data(), static_cast<DWORD>(certificatePem.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &derBytes, nullptr, nullptr)) {
    return std::unexpected(std::string("the development certificate is not PEM"));
  }
  std::vector<BYTE> der(derBytes);
  if (!CryptStringToBinaryA(certificatePem.data(), static_cast<DWORD>(certificatePem.size()),
                            CRYPT_STRING_BASE64HEADER, der.data(), &derBytes, nullptr, nullptr)) {
    return std::unexpected(std::string("the development certificate is not PEM"));
  }
  // CertificateFree releases the context on every return below, the success path included.
  const std::unique_ptr<const CERT_CONTEXT, CertificateFree> certificate(
      CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), derBytes));
  if (!certificate) return std::unexpected(std::string("the development certificate is not X.509"));

  BYTE hash[kSha256Bytes];
  DWORD hashBytes = sizeof hash;
  // Only the public key info is hashed, not the whole certificate, so a reissued certificate with
  // the same key still matches.
  if (!CryptHashPublicKeyInfo(0, CALG_SHA_256, 0, X509_ASN_ENCODING,
                              &certificate->pCertInfo->SubjectPublicKeyInfo, hash, &hashBytes)) {
    return std::unexpected(std::string("the development certificate's key cannot be hashed"));
  }
  DWORD chars = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  // Sizing call: with no buffer, chars includes the terminating null. The filling call then
  // reports the length without it, and the resize below trims the spare null. For the 32-byte
  // digest, no line breaks give 44 characters.
  if (!CryptBinaryToStringW(hash, hashBytes, flags, nullptr, &chars)) {
    return std::unexpected(std::string("the development certificate's key cannot be encoded"));
  }
  std::wstring encoded(chars, L'\0');
  if (!CryptBinaryToStringW(hash, hashBytes, flags, encoded.data(), &chars)) {
    return std::unexpected(std::string("the development certificate's key cannot be encoded"));
  }
  encoded.resize(chars);
  return kSpkiListSwitch + encoded;
}

}  // namespace sevaro::platform::windows::webview2
