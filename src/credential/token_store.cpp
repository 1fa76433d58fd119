/*
 * Reads, writes and removes the token through a CredentialBackend, converting between UTF-8 text
 * and a UTF-16LE blob and enforcing the blob size limit. Each call first goes through checkStore,
 * which probes the backend once and then trusts it. noted records every Unavailable error as a
 * silence, so calls fail at once until kSilentStoreRecheckAfter has passed.
 */
#include "credential/token_store.h"

#include "credential/utf16.h"

namespace sevaro::credential {

namespace {

CredentialError badData(Utf16Error error) {
  switch (error) {
    case Utf16Error::OddLength:
      return {CredentialError::Kind::BadData, "stored token has an odd number of bytes (bad data)"};
    case Utf16Error::InvalidUtf16:
      return {CredentialError::Kind::BadData, "stored token is not valid UTF-16 (bad data)"};
    case Utf16Error::InvalidUtf8:
      break;
  }
  return {CredentialError::Kind::BadData, "token is not valid UTF-8 (bad data)"};
}

template <typename T>
const CredentialError* errorOf(const std::expected<T, CredentialError>& result) {
  return result ? nullptr : &result.error();
}

}  // namespace

TokenStore::TokenStore(CredentialBackend& backend, TokenOwner owner, Clock now)
    : backend_(backend), owner_(std::move(owner)), now_(std::move(now)) {}

template <typename T>
T TokenStore::noted(T result) {
  if (const CredentialError* error = errorOf(result);
      error && error->kind == CredentialError::Kind::Unavailable) {
    // Clearing answered_ makes the first check after the silence probe again instead of trusting
    // the earlier answer.
    answered_ = false;
    silence_ = Silence{now_(), *error};
  }
  return result;
}

std::expected<void, CredentialError> TokenStore::checkStore() {
  // Example: a silence noted at t=0 is returned as is for a call at t=9 s; at t=10 s the
  // difference is no longer below the limit, so the store is probed again.
  if (silence_ && now_() - silence_->since < kSilentStoreRecheckAfter) {
    return std::unexpected(silence_->error);
  }
  if (answered_) return {};
  auto probed = noted(backend_.probe());
  if (probed) {
    answered_ = true;
    silence_.reset();
  }
  return probed;
}

std::expected<CredentialEntry, CredentialError> TokenStore::entry() {
  if (auto store = checkStore(); !store) return std::unexpected(store.error());
  return makeCredentialEntry(owner_.service, kTokenAccount, owner_.comment);
}

std::expected<void, CredentialError> TokenStore::save(std::string_view token) {
  auto target = entry();
  if (!target) return std::unexpected(target.error());
  auto blob = encodeUtf16Le(token);
  if (!blob) return std::unexpected(badData(blob.error()));
  // The limit applies to the encoded blob: a 1280-character ASCII token (2560 bytes) passes, while
  // a 1300-character one (2600 bytes) is refused.
  if (blob->size() > kMaxTokenBlobBytes) return std::unexpected(tokenTooLongError());
  return noted(backend_.write(*target, blob->view()));
}

std::expected<std::optional<std::string>, CredentialError> TokenStore::load() {
  auto target = entry();
  if (!target) return std::unexpected(target.error());
  auto blob = noted(backend_.read(*target));
  if (!blob) {
    // A missing entry is not an error to the caller; load answers nullopt instead.
    if (blob.error().kind == CredentialError::Kind::NoEntry) return std::nullopt;
    return std::unexpected(blob.error());
  }
  if (blob->size() > kMaxTokenBlobBytes) return std::unexpected(tokenTooLongError());
  auto token = decodeUtf16Le(blob->view());
  if (!token) return std::unexpected(badData(token.error()));
  return std::optional<std::string>(std::move(*token));
}

std::expected<void, CredentialError> TokenStore::clear() {
  auto target = entry();
  if (!target) return std::unexpected(target.error());
  auto removed = noted(backend_.remove(*target));
  // NoEntry is swallowed, so clearing an empty store succeeds.
  if (!removed && removed.error().kind != CredentialError::Kind::NoEntry) return removed;
  return {};
}

}  // namespace sevaro::credential
