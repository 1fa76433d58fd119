// The development build's browser switch: the SHA-256 of the certificate's
// public key as the browser compares it (the value below is what
// `openssl x509 -pubkey | openssl pkey -pubin -outform der | openssl dgst
// -sha256 -binary | base64` gives for this certificate).
#include <gtest/gtest.h>

#include "platform/windows/webview2/dev_trust.h"

namespace sevaro::platform::windows::webview2 {
namespace {

constexpr const char* kCertificate = R"(-----BEGIN CERTIFICATE-----
MIIBfTCCASOgAwIBAgIUZUERyuiz/hYXlWAeOYF1O5gsWMEwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMB4XDTI2MTIxNDE3MDU0MFoXDTM2MTIxMTE3
MDU0MFowFDESMBAGA1UEAwwJMTI3LjAuMC4xMFkwEwYHKoZIzj0CAQYIKoZIzj0D
AQcDQgAE4RiPog/KxNsBJyRJwFVxMpyCYwo9UdZFvXUxRq7eVeuKbKNL8/zxT/Gz
b2wLNsqDBlr/4xNm+HUeOP7tFnkL46NTMFEwHQYDVR0OBBYEFFDjzPR/JngenANy
ZilMJu6GBq+zMB8GA1UdIwQYMBaAFFDjzPR/JngenANyZilMJu6GBq+zMA8GA1Ud
EwEB/wQFMAMBAf8wCgYIKoZIzj0EAwIDSAAwRQIhAMNvcMiqzKgzkvKxmdBd0xqh
c2MJtusX3s2gNnTPM9BkAiAVUqz6oQma6Arb9pA2VYrloAyegt7fCUKX2wIW6zUT
jA==
-----END CERTIFICATE-----
)";

TEST(DevTrust, TheBrowserAcceptsTheCertificatesKeyByItsHash) {
  const auto argument = trustCertificateArgument(kCertificate);
  ASSERT_TRUE(argument) << argument.error();
  EXPECT_EQ(*argument,
            L"--ignore-certificate-errors-spki-list=rF8XW4rx7Z6M2S5X6sUySCyflr5Kq4/M8kP4QjeCd0I=");
}

TEST(DevTrust, WhatIsNoCertificateIsAnError) {
  EXPECT_FALSE(trustCertificateArgument(""));
  EXPECT_FALSE(
      trustCertificateArgument("-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n"));
}

}  // namespace
}  // namespace sevaro::platform::windows::webview2
