/*
 * Exercises WindowsCredentialStore against the system Credential Manager. One entry is made in
 * SetUp and removed in TearDown, so each test starts and ends without it stored. Tests write, read
 * and remove byte blobs, and check the stored credential's fields directly through CredReadW. They
 * also check the byte limits on blobs and on each entry attribute, and the error kinds NoEntry,
 * TooLong and BadData. The last test puts TokenStore over the same store to save, load and clear a
 * text token.
 */
#include "platform/windows/credential_manager/windows_credential_store.h"

#include <gtest/gtest.h>
#include <windows.h>
// Declared on the types of <windows.h>.
#include <wincred.h>

#include <string>
#include <vector>

#include "credential/token_store.h"

namespace sevaro::platform::windows::credential_manager {
namespace {

using credential::CredentialEntry;
using credential::CredentialError;
using Kind = CredentialError::Kind;

constexpr std::string_view kService = "com.example.credentialtest";

// Gives size copies of fill, 0x41 by default.
std::vector<std::uint8_t> bytes(std::size_t size, std::uint8_t fill = 0x41) {
  return std::vector<std::uint8_t>(size, fill);
}

// Copies the SecureBytes view so blobs can be compared as vectors.
std::vector<std::uint8_t> toVector(const credential::SecureBytes& blob) {
  return {blob.view().begin(), blob.view().end()};
}

class CredentialStore : public ::testing::Test {
 protected:
  void SetUp() override {
    auto made = credential::makeCredentialEntry(kService, credential::kTokenAccount, "test 1.0");
    ASSERT_TRUE(made) << made.error().message;
    entry = *made;
  }
  // The result is ignored because most tests leave no entry, and removing a missing one reports
  // NoEntry.
  void TearDown() override { (void)store.remove(entry); }

  WindowsCredentialStore store;
  CredentialEntry entry;
};

TEST_F(CredentialStore, ReadsBackWhatItWrote) {
  const std::vector<std::vector<std::uint8_t>> blobs = {
      {},                                        // the empty token
      {'a', 0, 'b', 0, 0x2d, 0x4e},              // "ab中" as UTF-16LE
      bytes(credential::kMaxTokenBlobBytes, 7),  // at the limit
  };
  for (const auto& blob : blobs) {
    SCOPED_TRACE(blob.size());
    ASSERT_TRUE(store.write(entry, blob));
    auto read = store.read(entry);
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(toVector(*read), blob);
  }
}

TEST_F(CredentialStore, WritesAGenericEnterpriseCredentialUnderTheTargetName) {
  ASSERT_TRUE(store.write(entry, bytes(4)));
  CREDENTIALW* raw = nullptr;
  // The target name is the account, a dot, and the service. The comment stored is the third
  // argument given to makeCredentialEntry.
  ASSERT_TRUE(CredReadW(L"auth_token.com.example.credentialtest", CRED_TYPE_GENERIC, 0, &raw));
  EXPECT_EQ(raw->Type, static_cast<DWORD>(CRED_TYPE_GENERIC));
  EXPECT_EQ(raw->Persist, static_cast<DWORD>(CRED_PERSIST_ENTERPRISE));
  EXPECT_EQ(std::wstring(raw->UserName), L"auth_token");
  EXPECT_EQ(std::wstring(raw->Comment), L"test 1.0");
  EXPECT_EQ(raw->CredentialBlobSize, 4u);
  // Frees the buffer that CredReadW allocated.
  CredFree(raw);
}

TEST_F(CredentialStore, OverwritesTheEntry) {
  ASSERT_TRUE(store.write(entry, bytes(8, 1)));
  // The shorter second blob replaces the first wholly; no trailing bytes of the 8-byte blob
  // remain.
  ASSERT_TRUE(store.write(entry, bytes(2, 2)));
  auto read = store.read(entry);
  ASSERT_TRUE(read);
  EXPECT_EQ(toVector(*read), bytes(2, 2));
}

TEST_F(CredentialStore, AMissingEntryIsNoEntryForReadAndRemove) {
  auto read = store.read(entry);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, Kind::NoEntry);
  ASSERT_TRUE(store.write(entry, bytes(2)));
  ASSERT_TRUE(store.remove(entry));
  // Unlike TokenStore::clear below, a second remove on the store itself is an error.
  auto removed = store.remove(entry);
  ASSERT_FALSE(removed);
  EXPECT_EQ(removed.error().kind, Kind::NoEntry);
  EXPECT_EQ(store.read(entry).error().kind, Kind::NoEntry);
}

TEST_F(CredentialStore, ABlobOverTheLimitIsRefusedAndTheEntryKept) {
  ASSERT_TRUE(store.write(entry, bytes(6, 3)));
  auto written = store.write(entry, bytes(credential::kMaxTokenBlobBytes + 1));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, Kind::TooLong);
  // The message must state 2560, the number the test expects as the limit.
  EXPECT_NE(written.error().message.find("2560"), std::string::npos) << written.error().message;
  auto read = store.read(entry);
  ASSERT_TRUE(read);
  // A refused write leaves the earlier 6-byte blob untouched.
  EXPECT_EQ(toVector(*read), bytes(6, 3));
}

// Drops the read value so read results fit the same array as the write and remove results.
std::expected<void, CredentialError> voided(
    const std::expected<credential::SecureBytes, CredentialError>& result) {
  if (!result) return std::unexpected(result.error());
  return {};
}

struct AttributeCase {
  const char* name;
  // A pointer to member selecting which attribute a case fills.
  std::string CredentialEntry::*field;
  std::size_t limit;
  bool storeAtLimit;  // Wine keeps target names as registry keys, which cannot be that long
};

TEST_F(CredentialStore, EveryAttributeIsCheckedAtAndOverItsLimit) {
  const AttributeCase cases[] = {
      {"user name", &CredentialEntry::userName, credential::kMaxUserNameBytes, true},
      {"target alias", &CredentialEntry::targetAlias, credential::kMaxTargetAliasBytes, true},
      {"comment", &CredentialEntry::comment, credential::kMaxCommentBytes, true},
      {"target name", &CredentialEntry::targetName, credential::kMaxTargetNameBytes, false},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    CredentialEntry atLimit = entry;
    // Each 'x' is one UTF-8 byte, so a length of limit is exactly limit bytes.
    atLimit.*testCase.field = std::string(testCase.limit, 'x');
    if (testCase.storeAtLimit) {
      auto written = store.write(atLimit, bytes(2));
      EXPECT_TRUE(written) << written.error().message;
      EXPECT_TRUE(store.read(atLimit));
      EXPECT_TRUE(store.remove(atLimit));
    }
    CredentialEntry over = entry;
    over.*testCase.field = std::string(testCase.limit + 1, 'x');
    // Write, read and remove must all refuse the oversize attribute and name it in the message.
    const std::expected<void, CredentialError> refused[] = {
        store.write(over, bytes(2)),
        voided(store.read(over)),
        store.remove(over),
    };
    for (const auto& result : refused) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, Kind::TooLong);
      EXPECT_NE(result.error().message.find(testCase.name), std::string::npos);
    }
  }
}

TEST_F(CredentialStore, AnAttributeThatIsNotUtf8IsBadData) {
  CredentialEntry broken = entry;
  // 0xff never occurs in UTF-8, so this comment cannot be converted.
  broken.comment = "\xff\xfe";
  auto written = store.write(broken, bytes(2));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind, Kind::BadData);
}

// The token commands' store over the Credential Manager, as the host uses it.
TEST_F(CredentialStore, KeepsTheTokenForTheTokenStore) {
  credential::TokenStore tokens(store, {std::string(kService), "test 1.0"});
  // A missing entry loads as an empty value, not as an error.
  EXPECT_EQ(tokens.load().value(), std::nullopt);
  ASSERT_TRUE(tokens.save("token-令牌"));
  EXPECT_EQ(tokens.load().value(), "token-令牌");
  ASSERT_TRUE(tokens.clear());
  // Clearing an already cleared token still succeeds.
  ASSERT_TRUE(tokens.clear());
  EXPECT_EQ(tokens.load().value(), std::nullopt);
  // A blob of odd length that something else left under the entry.
  ASSERT_TRUE(store.write(entry, bytes(3)));
  auto load = tokens.load();
  ASSERT_FALSE(load);
  // The three bytes written above, an odd count, load as BadData.
  EXPECT_EQ(load.error().kind, Kind::BadData);
}

}  // namespace
}  // namespace sevaro::platform::windows::credential_manager
