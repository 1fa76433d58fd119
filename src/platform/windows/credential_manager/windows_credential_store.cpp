/*
 * Stores, reads and deletes generic credentials in the Windows Credential Manager, one per entry
 * keyed by its target name. Each operation first turns the entry's UTF-8 texts into UTF-16 through
 * widen, which also runs checkLimits, then calls the matching W function and turns a failing
 * system code into a CredentialError through errorOf. A read copies the returned blob into
 * SecureBytes, zeroes the system's copy and leaves freeing it to CredentialPtr.
 */
#include "platform/windows/credential_manager/windows_credential_store.h"

#include <windows.h>
// Declared on the types of <windows.h>.
#include <wincred.h>

#include <memory>
#include <string>

#include "platform/windows/text/wide_text.h"

namespace sevaro::platform::windows::credential_manager {

namespace {

using credential::CredentialEntry;
using credential::CredentialError;

// CredReadW allocates the record it returns; holding it in a unique_ptr that calls CredFree
// releases it on every return path of read, the bad-data one included.
struct CredFreeDeleter {
  void operator()(CREDENTIALW* credential) const { CredFree(credential); }
};
using CredentialPtr = std::unique_ptr<CREDENTIALW, CredFreeDeleter>;

// The code comes from GetLastError right after a Cred function failed. A missing entry becomes
// NoEntry naming the target, a missing logon session becomes an unavailable error, and any other
// code becomes a refusal with the system's text.
CredentialError errorOf(DWORD code, const CredentialEntry& entry) {
  switch (code) {
    case ERROR_NOT_FOUND:
      return {CredentialError::Kind::NoEntry, "no credential entry " + entry.targetName};
    case ERROR_NO_SUCH_LOGON_SESSION:
      return credential::unavailableError("no logon session (" + text::windowsErrorText(code) +
                                          ")");
    default:
      return credential::refusedError(text::windowsErrorText(code));
  }
}

CredentialError notUtf8(std::string_view attribute) {
  return {CredentialError::Kind::BadData,
          "credential " + std::string(attribute) + " is not valid UTF-8 (bad data)"};
}

// The entry's texts in the form the W functions take.
struct WideEntry {
  std::wstring targetName;
  std::wstring userName;
  std::wstring targetAlias;
  std::wstring comment;
};

// Limits are checked before any conversion, so an over-long text is reported as such even if it is
// also not valid UTF-8. The fields are then converted in order, and the first that fails is named.
// For example, a bad user name after a good target name gives "credential user name is not valid
// UTF-8 (bad data)".
std::expected<WideEntry, CredentialError> widen(const CredentialEntry& entry) {
  if (auto ok = checkLimits(entry); !ok) return std::unexpected(ok.error());
  WideEntry wide;
  const std::pair<const std::string*, std::wstring*> fields[] = {
      {&entry.targetName, &wide.targetName},
      {&entry.userName, &wide.userName},
      {&entry.targetAlias, &wide.targetAlias},
      {&entry.comment, &wide.comment},
  };
  // Matched to fields by index, so both arrays must keep the same order.
  const std::string_view names[] = {"target name", "user name", "target alias", "comment"};
  for (std::size_t i = 0; i < std::size(fields); ++i) {
    auto converted = text::toWide(*fields[i].first);
    if (!converted) return std::unexpected(notUtf8(names[i]));
    *fields[i].second = std::move(*converted);
  }
  return wide;
}

}  // namespace

// There is nothing to connect to, so there is nothing that can fail here.
std::expected<void, CredentialError> WindowsCredentialStore::probe() { return {}; }

std::expected<void, CredentialError> WindowsCredentialStore::write(
    const CredentialEntry& entry, std::span<const std::uint8_t> blob) {
  auto wide = widen(entry);
  if (!wide) return std::unexpected(wide.error());
  // The system's own limit; Wine does not enforce it.
  if (blob.size() > credential::kMaxTokenBlobBytes) {
    return std::unexpected(credential::tokenTooLongError());
  }
  CREDENTIALW credential{};
  credential.Type = CRED_TYPE_GENERIC;
  // The pointers go into wide, which lives until write returns, past CredWriteW.
  credential.TargetName = wide->targetName.data();
  // An empty comment or alias is stored as absent rather than as an empty string.
  credential.Comment = wide->comment.empty() ? nullptr : wide->comment.data();
  // The narrowing cast comes after the size check above.
  credential.CredentialBlobSize = static_cast<DWORD>(blob.size());
  // Only read by CredWriteW, which takes it through a non-const pointer.
  credential.CredentialBlob = blob.empty() ? nullptr : const_cast<std::uint8_t*>(blob.data());
  credential.Persist = CRED_PERSIST_ENTERPRISE;
  credential.TargetAlias = wide->targetAlias.empty() ? nullptr : wide->targetAlias.data();
  credential.UserName = wide->userName.data();
  // GetLastError is read at once, before any other call can replace the code.
  if (!CredWriteW(&credential, 0)) return std::unexpected(errorOf(GetLastError(), entry));
  return {};
}

std::expected<credential::SecureBytes, CredentialError> WindowsCredentialStore::read(
    const CredentialEntry& entry) {
  auto wide = widen(entry);
  if (!wide) return std::unexpected(wide.error());
  CREDENTIALW* raw = nullptr;
  if (!CredReadW(wide->targetName.c_str(), CRED_TYPE_GENERIC, 0, &raw)) {
    return std::unexpected(errorOf(GetLastError(), entry));
  }
  const CredentialPtr found(raw);
  const std::size_t size = found->CredentialBlobSize;
  // A nonzero size with no buffer is refused rather than copied from a null pointer.
  if (size > 0 && !found->CredentialBlob) {
    return std::unexpected(CredentialError{CredentialError::Kind::BadData,
                                           "stored credential has no blob (bad data)"});
  }
  credential::SecureBytes blob(std::span<const std::uint8_t>(found->CredentialBlob, size));
  // The system's buffer is zeroed once copied, before CredFree releases it, so the secret does not
  // stay in freed memory.
  if (size > 0) credential::secureZero(found->CredentialBlob, size);
  return blob;
}

// Deletion needs only the target name, but widen still checks and converts every field, so an
// invalid user name also fails a removal.
std::expected<void, CredentialError> WindowsCredentialStore::remove(const CredentialEntry& entry) {
  auto wide = widen(entry);
  if (!wide) return std::unexpected(wide.error());
  if (!CredDeleteW(wide->targetName.c_str(), CRED_TYPE_GENERIC, 0)) {
    return std::unexpected(errorOf(GetLastError(), entry));
  }
  return {};
}

}  // namespace sevaro::platform::windows::credential_manager
