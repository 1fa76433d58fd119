/*
 * Tests minisign verification against keys and signatures made by the MinisignKey helper, in
 * prehashed and legacy forms. A suite fixture makes two key pairs and one signed package file once
 * for all tests. Its check helper turns a signature file's text into Base64, parses and verifies
 * it, and returns "" or the error. Cases cover a wrong key, changed data, a changed trusted
 * comment, malformed lines, wrong lengths, unknown algorithms, CRLF line endings and malformed
 * public keys.
 */
#include <gtest/gtest.h>

#include "updater/minisign.h"
#include "updater_test_support.h"

namespace sevaro::updater {
namespace {

using testing::bytesOf;
using testing::MinisignKey;
using testing::readFile;
using testing::Scratch;
using testing::toBase64;
using testing::writeFile;

// Two key pairs and a small package signed with the first, made once.
class UpdaterMinisign : public ::testing::Test {
 protected:
  // Suite-level statics are created once, and TearDownTestSuite deletes the keys before the
  // Scratch folder that holds their files.
  static void SetUpTestSuite() {
    scratch_ = new Scratch();
    ours_ = new MinisignKey(scratch_->path() / "ours");
    theirs_ = new MinisignKey(scratch_->path() / "theirs");
    writeFile(package(), kPackage);
  }
  static void TearDownTestSuite() {
    delete theirs_;
    delete ours_;
    delete scratch_;
  }
  static std::filesystem::path package() { return scratch_->path() / "sevaro"; }
  // Reads the pair's public key file, given in Base64, into a key for verify.
  static minisign::PublicKey key(const MinisignKey& pair) {
    auto parsed = minisign::parsePublicKeyBase64(pair.publicKeyBase64());
    EXPECT_TRUE(parsed) << parsed.error();
    return *parsed;
  }
  // Verifies `data` against a signature file's text; "" when it verifies.
  static std::string check(const minisign::PublicKey& key, const std::string& signatureText,
                           std::string_view data = kPackage) {
    // parseSignatureBase64 takes the whole signature file in Base64, so the text is encoded first.
    auto signature = minisign::parseSignatureBase64(toBase64(signatureText));
    if (!signature) return "parse: " + signature.error();
    auto verified = minisign::verify(key, *signature, bytesOf(data));
    return verified ? "" : verified.error();
  }

  // The default data for check; it is also the content of package(), so signatures of that file
  // verify against it.
  static constexpr std::string_view kPackage =
      "\x7f"
      "ELF the new program";
  static inline Scratch* scratch_ = nullptr;
  static inline MinisignKey* ours_ = nullptr;
  static inline MinisignKey* theirs_ = nullptr;
};

TEST_F(UpdaterMinisign, VerifiesPrehashedAndLegacySignaturesOfTheRightKey) {
  const auto ours = key(*ours_);
  // Prehashed signatures cover a hash of the file and legacy ones the raw bytes; both must verify
  // and report their algorithm and trusted comment.
  for (const bool legacy : {false, true}) {
    // The trusted comment contains a tab, which must come back unchanged.
    const std::string text = ours_->sign(package(), "timestamp:1\tfile:sevaro", legacy);
    EXPECT_EQ(check(ours, text), "") << (legacy ? "legacy" : "prehashed");
    auto signature = minisign::parseSignatureFile(text);
    ASSERT_TRUE(signature);
    EXPECT_EQ(signature->algorithm,
              legacy ? minisign::Algorithm::Legacy : minisign::Algorithm::Prehashed);
    EXPECT_EQ(signature->trustedComment, "timestamp:1\tfile:sevaro");
  }
}

TEST_F(UpdaterMinisign, RefusesWhatOurKeyDidNotSignExactly) {
  const auto ours = key(*ours_);
  const auto theirs = key(*theirs_);
  const std::string good = ours_->sign(package(), "release 0.2.0");
  const std::string legacy = ours_->sign(package(), "release 0.2.0", /*legacy=*/true);
  std::string otherComment = good;
  // 13 is the length of "release 0.2.0"; the replacement keeps the length, so only the global
  // signature over the comment can reveal it.
  otherComment.replace(otherComment.find("release 0.2.0"), 13, "release 9.9.9");
  std::string extendedComment = good;
  // Inserting a space right after the comment makes it one byte longer.
  extendedComment.insert(extendedComment.find("release 0.2.0") + 13, " ");
  std::string tampered(kPackage);
  // Flips the lowest bit of the last byte.
  tampered.back() ^= 0x01;

  struct Case {
    const char* name;
    minisign::PublicKey key;
    std::string signature;
    std::string data;
    const char* error;
  } cases[] = {
      {"another key", theirs, good, std::string(kPackage), "signed with another key"},
      {"tampered bytes", ours, good, tampered, "does not match the package"},
      {"tampered bytes, legacy", ours, legacy, tampered, "does not match the package"},
      {"one byte more", ours, good, std::string(kPackage) + '\0', "does not match the package"},
      {"tampered trusted comment", ours, otherComment, std::string(kPackage),
       "trusted comment does not match"},
      {"extended trusted comment", ours, extendedComment, std::string(kPackage),
       "trusted comment does not match"},
  };
  for (const auto& c : cases) {
    EXPECT_NE(check(c.key, c.signature, c.data).find(c.error), std::string::npos)
        << c.name << ": " << check(c.key, c.signature, c.data);
  }
  // A key with our key id but another key's bytes is still refused.
  auto forged = theirs;
  forged.keyId = ours.keyId;
  EXPECT_NE(check(forged, good).find("does not match the package"), std::string::npos);
}

TEST_F(UpdaterMinisign, MalformedSignaturesAndKeysAreRefusedWithTheReason) {
  const std::string good = ours_->sign(package(), "release");
  // Splits on '\n'; the signature file ends with a newline, so no trailing piece is lost and four
  // lines result.
  const auto lines = [&] {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end = 0; (end = good.find('\n', start)) != std::string::npos;
         start = end + 1) {
      out.push_back(good.substr(start, end - start));
    }
    return out;
  }();
  ASSERT_EQ(lines.size(), 4u);
  // Decodes the signature line and overwrites its two-byte algorithm tag.
  auto blobWithAlgorithm = [&](const char* algorithm) {
    auto blob = *minisign::decodeBase64(lines[1]);
    blob.replace(0, 2, algorithm);
    return toBase64(blob);
  };
  // The lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  const std::string& c0 = lines[0];
  const std::string& sig = lines[1];
  const std::string& c2 = lines[2];
  const std::string& global = lines[3];
  struct Case {
    const char* name;
    std::string text;
    // 74 bytes is the 2-byte algorithm tag, the 8-byte key id and a 64-byte signature; relabelling
    // a prehashed signature as legacy makes verify check the raw bytes, so it fails as a mismatch,
    // not a parse error.
    const char* error;
  } cases[] = {
      {"three lines", c0 + "\n" + sig + "\n" + c2 + "\n", "malformed"},
      {"no untrusted comment", "comment\n" + sig + "\n" + c2 + "\n" + global, "malformed"},
      {"no trusted comment prefix", c0 + "\n" + sig + "\ncomment: x\n" + global, "malformed"},
      {"signature not Base64", c0 + "\n" + sig.substr(1) + "\n" + c2 + "\n" + global,
       "signature line is not valid Base64"},
      {"signature too short", c0 + "\n" + toBase64("EDshort") + "\n" + c2 + "\n" + global,
       "has 7 bytes instead of 74"},
      {"global signature too short", c0 + "\n" + sig + "\n" + c2 + "\n" + toBase64("x"),
       "global signature line has 1 bytes"},
      {"another algorithm", c0 + "\n" + blobWithAlgorithm("EX") + "\n" + c2 + "\n" + global,
       "unsupported algorithm"},
      {"prehashed relabelled as legacy",
       c0 + "\n" + blobWithAlgorithm("Ed") + "\n" + c2 + "\n" + global,
       "does not match the package"},
  };
  const auto ours = key(*ours_);
  for (const auto& c : cases) {
    const std::string result = check(ours, c.text);
    EXPECT_NE(result.find(c.error), std::string::npos) << c.name << ": " << result;
  }
  EXPECT_FALSE(minisign::parseSignatureBase64("not base64!"));
  // Windows line endings are read like plain ones.
  std::string crlf;
  // Every line, including the last, ends with "\r\n", and the result must still verify.
  for (const auto& line : lines) crlf += line + "\r\n";
  EXPECT_EQ(check(ours, crlf), "");

  const std::string pub = readFile(scratch_->path() / "ours" / "key.pub");
  // The key is the second line of key.pub; 56 Base64 characters decode to 42 bytes: the 2-byte
  // tag, 8-byte key id and 32-byte key.
  const std::string keyLine = pub.substr(pub.find('\n') + 1, 56);
  auto keyBlob = *minisign::decodeBase64(keyLine);
  // The key's tag is overwritten with "ED", which the parser refuses as not an Ed25519 key.
  keyBlob.replace(0, 2, "ED");
  struct KeyCase {
    const char* name;
    std::string text;
    const char* error;
  } keyCases[] = {
      {"key line only", keyLine + "\n", "malformed"},
      {"not Base64 text", "untrusted comment: k\n" + keyLine.substr(2) + "\n", "not valid Base64"},
      {"short key", "untrusted comment: k\n" + toBase64("Ed12345678") + "\n", "instead of 42"},
      {"another algorithm", "untrusted comment: k\n" + toBase64(keyBlob) + "\n", "not an Ed25519"},
  };
  for (const auto& c : keyCases) {
    auto parsed = minisign::parsePublicKeyBase64(toBase64(c.text));
    ASSERT_FALSE(parsed) << c.name;
    EXPECT_NE(parsed.error().find(c.error), std::string::npos) << c.name << ": " << parsed.error();
  }
  EXPECT_TRUE(minisign::parsePublicKeyBase64(toBase64(pub)));
  // The whole key.pub file, comment line included, encodes to 152 Base64 characters.
  EXPECT_EQ(toBase64(pub).size(), 152u);
}

}  // namespace
}  // namespace sevaro::updater
