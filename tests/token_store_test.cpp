/*
 * Tests how TokenStore keeps a single token in credential storage through a backend, and the
 * CredentialEntry checks it relies on. The entry is formed from a service and the account
 * auth_token, and the token is stored as UTF-16 little endian. Length limits are counted in bytes
 * rather than characters. Failures come back as CredentialError values whose kind separates bad
 * stored data, over-long values, refusals and an unavailable store. A store that does not answer
 * is paused for kSilentStoreRecheckAfter, and during that time calls fail without reaching the
 * backend. The clock is injected so the tests can step past the pause.
 */
#include "credential/token_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "credential/credential_entry.h"
#include "fakes/fake_credential_backend.h"

namespace sevaro::credential {
namespace {

using testing::FakeCredentialBackend;

// The target name the entry gets: the account, a dot, then the service.
constexpr const char* kTarget = "auth_token.com.kelvantor.sevarodesk";

TokenOwner owner() { return {"com.kelvantor.sevarodesk", "Sevaro token store"}; }

TEST(CredentialEntry, IsFormedFromServiceAndAccount) {
  auto entry = makeCredentialEntry("com.kelvantor.sevarodesk", "auth_token", "a comment");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->service, "com.kelvantor.sevarodesk");
  EXPECT_EQ(entry->account, "auth_token");
  EXPECT_EQ(entry->targetName, kTarget);
  EXPECT_EQ(entry->userName, "auth_token");
  EXPECT_EQ(entry->targetAlias, "");
  EXPECT_EQ(entry->comment, "a comment");
}

TEST(CredentialEntry, LimitsNameTheAttributeAndLimit) {
  const std::string ok(10, 'a');
  struct Case {
    const char* name = nullptr;
    CredentialEntry entry;
    const char* message = nullptr;  // empty: within the limits
  } cases[] = {
      {"user name at 513", {ok, ok, ok, std::string(513, 'u'), "", ""}, ""},
      {"user name at 514",
       {ok, ok, ok, std::string(514, 'u'), "", ""},
       "credential user name is longer than 513 bytes"},
      {"target name at 32768",
       {ok, ok, std::string(32768, 't'), ok, "", ""},
       "credential target name is longer than 32767 bytes"},
      {"alias at 257",
       {ok, ok, ok, ok, std::string(257, 'a'), ""},
       "credential target alias is longer than 256 bytes"},
      {"comment at 257",
       {ok, ok, ok, ok, "", std::string(257, 'c')},
       "credential comment is longer than 256 bytes"},
  };
  // Field order in each entry is service, account, target name, user name, alias, comment, as the
  // first test's fields show. The first case puts the user name exactly at its limit, and each
  // other case puts one field one byte over.
  for (const auto& c : cases) {
    auto checked = checkLimits(c.entry);
    if (std::string(c.message).empty()) {
      EXPECT_TRUE(checked) << c.name;
    } else {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error().kind, CredentialError::Kind::TooLong) << c.name;
      EXPECT_EQ(checked.error().message, c.message) << c.name;
    }
  }
  // 172 three-byte characters are 516 bytes: over the limit though only 172 characters.
  std::string chinese;
  for (int i = 0; i < 172; ++i) chinese += "座";
  // The account also becomes the user name, so the user-name byte limit applies to it and
  // makeCredentialEntry fails.
  EXPECT_FALSE(makeCredentialEntry("com.kelvantor.sevarodesk", chinese, ""));
}

TEST(TokenStore, LoadBeforeSaveAndAfterClearIsNull) {
  FakeCredentialBackend backend;
  TokenStore store(backend, owner());
  auto before = store.load();
  ASSERT_TRUE(before);
  EXPECT_EQ(*before, std::nullopt);

  // A clear after a save must remove the entry, so a later load again finds nothing rather than an
  // empty token.
  ASSERT_TRUE(store.save("token-1"));
  ASSERT_TRUE(store.clear());
  auto after = store.load();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, std::nullopt);
}

TEST(TokenStore, SavesTheTokenAsUtf16LittleEndianUnderTheTargetName) {
  FakeCredentialBackend backend;
  TokenStore store(backend, owner());
  ASSERT_TRUE(store.save("ab座"));
  // Two bytes per UTF-16 code unit, low byte first: each ASCII letter is followed by a zero, and
  // the last character is one code unit in two bytes.
  const std::vector<std::uint8_t> blob{'a', 0, 'b', 0, 0xA7, 0x5E};
  EXPECT_EQ(backend.blobOf(kTarget), blob);
  // seen() records the entries written, so its last element is the save just made.
  EXPECT_EQ(backend.seen().back().service, "com.kelvantor.sevarodesk");
  EXPECT_EQ(backend.seen().back().account, "auth_token");
  EXPECT_EQ(backend.seen().back().comment, "Sevaro token store");

  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, "ab座");
}

TEST(TokenStore, EmptyTokenIsAnEmptyBlob) {
  FakeCredentialBackend backend;
  TokenStore store(backend, owner());
  ASSERT_TRUE(store.save(""));
  // An empty token is stored rather than treated as absence, and it loads back as an empty string
  // instead of nullopt.
  EXPECT_EQ(backend.blobOf(kTarget), std::vector<std::uint8_t>{});
  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, "");
}

TEST(TokenStore, ClearTwiceSucceeds) {
  FakeCredentialBackend backend;
  TokenStore store(backend, owner());
  ASSERT_TRUE(store.save("t"));
  // Clearing an entry that is already gone counts as success.
  EXPECT_TRUE(store.clear());
  EXPECT_TRUE(store.clear());
}

TEST(TokenStore, TokenOverTheLimitIsRefusedAndTheOldEntryKept) {
  FakeCredentialBackend backend;
  TokenStore store(backend, owner());
  ASSERT_TRUE(store.save("old"));

  EXPECT_TRUE(store.save(std::string(1280, 'a')));  // exactly 2560 bytes of UTF-16
  // Saving old again before the refused saves makes it the entry they must leave in place.
  ASSERT_TRUE(store.save("old"));
  // 1281 one-byte characters are 1281 code units, 2562 bytes, two over the limit.
  auto saved = store.save(std::string(1281, 'a'));
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error().kind, CredentialError::Kind::TooLong);
  EXPECT_EQ(saved.error().message, "token is longer than 2560 bytes of UTF-16");
  // 640 supplementary characters are 1280 code units, one more is over.
  std::string emoji;
  for (int i = 0; i < 641; ++i) emoji += "\xF0\x9F\x98\x80";
  EXPECT_FALSE(store.save(emoji));

  auto loaded = store.load();
  ASSERT_TRUE(loaded);
  // The loaded token shows that every refused save left the stored entry untouched.
  EXPECT_EQ(*loaded, "old");
}

TEST(TokenStore, BadStoredDataIsReportedAsBadData) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> blob;
    CredentialError::Kind kind;
  } cases[] = {
      {"odd length", {'a', 0, 'b'}, CredentialError::Kind::BadData},
      {"invalid UTF-16", {0x00, 0xDC}, CredentialError::Kind::BadData},
      {"over the limit", std::vector<std::uint8_t>(2562, 'a'), CredentialError::Kind::TooLong},
  };
  // Three bytes cannot form whole UTF-16 code units, and the two-byte blob is one code unit that
  // is not valid on its own. 2562 bytes decode cleanly but exceed the limit, so the load reports
  // TooLong rather than BadData.
  for (const auto& c : cases) {
    FakeCredentialBackend backend;
    backend.put(kTarget, c.blob);
    TokenStore store(backend, owner());
    auto loaded = store.load();
    ASSERT_FALSE(loaded) << c.name;
    EXPECT_EQ(loaded.error().kind, c.kind) << c.name;
  }
}

TEST(TokenStore, StoreFailuresReachTheCaller) {
  FakeCredentialBackend backend;
  // An unavailable error with an empty message still gives the fixed text credential storage
  // unavailable, for writes and clears alike.
  backend.fail(unavailableError(""));
  TokenStore store(backend, owner());
  for (auto result : {store.save("t"), store.clear()}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message, "credential storage unavailable");
  }
  auto loaded = store.load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind, CredentialError::Kind::Unavailable);
}

TEST(TokenStore, AStoreThatDoesNotAnswerIsLeftAloneForAWhile) {
  FakeCredentialBackend backend;
  std::chrono::steady_clock::time_point now{};
  // The clock is a plain variable the test moves forward, so the pause is crossed without real
  // waiting.
  TokenStore store(backend, owner(), [&now] { return now; });
  const auto silent = unavailableError("the store did not answer in time");
  using Calls = std::vector<std::string>;

  // The first use probes the store. A silent probe fails the load with the probe's message and
  // starts the pause.
  backend.failProbe(silent);
  auto first = store.load();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, silent.message);
  EXPECT_EQ(backend.calls(), Calls{"probe"});

  // Within the pause every call fails at once, without asking the store.
  now += kSilentStoreRecheckAfter - std::chrono::seconds(1);
  // Clearing the probe failure shows that calls within the pause are refused from the remembered
  // state, not from a fresh probe.
  backend.failProbe(std::nullopt);
  for (auto result : {store.save("t"), store.clear(), store.checkStore()}) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, CredentialError::Kind::Unavailable);
  }
  EXPECT_EQ(backend.calls(), Calls{"probe"});

  // After it the store is probed again, and once it answered it is used directly.
  now += std::chrono::seconds(1);
  // Reaching exactly kSilentStoreRecheckAfter ends the pause. The save probes once and then
  // writes, and the load that follows goes straight to a read.
  ASSERT_TRUE(store.save("t"));
  ASSERT_TRUE(store.load());
  EXPECT_EQ(backend.calls(), (Calls{"probe", "probe", "write", "read"}));

  // A call that times out counts as silence too.
  backend.fail(silent);
  // The timed-out read starts a new pause, so the next load fails with no backend call even though
  // the backend works again. Once that pause passes, the store is probed and then read.
  EXPECT_FALSE(store.load());
  backend.fail(std::nullopt);
  EXPECT_FALSE(store.load());
  now += kSilentStoreRecheckAfter;
  auto again = store.load();
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, "t");
  EXPECT_EQ(backend.calls(), (Calls{"probe", "probe", "write", "read", "read", "probe", "read"}));
}

TEST(TokenStore, AStoreThatRefusesIsAskedAgainEachTime) {
  FakeCredentialBackend backend;
  TokenStore store(backend, owner());
  // A refusal starts no pause: the next save writes again at once, and only the first call probes.
  backend.fail(refusedError("access denied"));
  EXPECT_FALSE(store.save("t"));
  backend.fail(std::nullopt);
  EXPECT_TRUE(store.save("t"));
  EXPECT_EQ(backend.calls(), (std::vector<std::string>{"probe", "write", "write"}));
}

}  // namespace
}  // namespace sevaro::credential
