/*
 * Checks encodeUtf16Le and decodeUtf16Le: well-formed UTF-8 must turn into the expected
 * little-endian UTF-16 bytes and decode back unchanged, and each malformed input must be refused
 * with the matching Utf16Error value.
 */
#include "credential/utf16.h"

#include <gtest/gtest.h>

#include <vector>

namespace sevaro::credential {
namespace {

// Copies the secure buffer into a plain vector so that EXPECT_EQ can compare it with the expected
// bytes and print both.
std::vector<std::uint8_t> bytesOf(const SecureBytes& bytes) {
  return {bytes.data(), bytes.data() + bytes.size()};
}

TEST(Utf16, RoundTripsText) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<std::uint8_t> encoded;
  } cases[] = {
      {"empty", "", {}},
      {"ascii", "eyJ0", {'e', 0, 'y', 0, 'J', 0, '0', 0}},
      {"chinese", "座位", {0xA7, 0x5E, 0x4D, 0x4F}},
      {"surrogate pair", "\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE}},  // U+1F600
      {"two-byte form", "\xC3\xA9", {0xE9, 0x00}},
  };
  for (const auto& c : cases) {
    auto encoded = encodeUtf16Le(c.text);
    ASSERT_TRUE(encoded) << c.name;
    EXPECT_EQ(bytesOf(*encoded), c.encoded) << c.name;
    // Decodes the encoder's own output, so each case checks the whole round trip and not only the
    // bytes.
    auto decoded = decodeUtf16Le(encoded->view());
    ASSERT_TRUE(decoded) << c.name;
    EXPECT_EQ(*decoded, c.text) << c.name;
  }
}

TEST(Utf16, RefusesBadBlobs) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> blob;
    Utf16Error error;
  } cases[] = {
      {"odd length", {'a', 0, 'b'}, Utf16Error::OddLength},
      {"one byte", {'a'}, Utf16Error::OddLength},
      {"lone high surrogate at the end", {'a', 0, 0x3D, 0xD8}, Utf16Error::InvalidUtf16},
      {"lone low surrogate", {0x00, 0xDE, 'a', 0}, Utf16Error::InvalidUtf16},
      {"high surrogate before a letter", {0x3D, 0xD8, 'a', 0}, Utf16Error::InvalidUtf16},
      {"two high surrogates", {0x3D, 0xD8, 0x3D, 0xD8}, Utf16Error::InvalidUtf16},
  };
  // The one-byte and three-byte blobs give OddLength; the even-length ones, whose surrogate lacks
  // its partner, give InvalidUtf16.
  for (const auto& c : cases) {
    auto decoded = decodeUtf16Le(c.blob);
    ASSERT_FALSE(decoded) << c.name;
    EXPECT_EQ(decoded.error(), c.error) << c.name;
  }
}

TEST(Utf16, RefusesInvalidUtf8) {
  const char* cases[] = {
      "\xC0\xAF",          // overlong slash
      "\xED\xA0\x80",      // a surrogate written in UTF-8
      "\xE5\xBA",          // cut short
      "\xF4\x90\x80\x80",  // past U+10FFFF
      "\x80",              // continuation without a lead
      "ab\xFF",
  };
  for (const char* text : cases) {
    // Every case must fail with InvalidUtf8, whatever kind of malformation it has.
    auto encoded = encodeUtf16Le(text);
    ASSERT_FALSE(encoded) << text;
    EXPECT_EQ(encoded.error(), Utf16Error::InvalidUtf8);
  }
}

}  // namespace
}  // namespace sevaro::credential
