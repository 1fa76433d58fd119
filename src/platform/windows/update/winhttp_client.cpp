/*
 * Performs one HTTPS GET per get() call with WinHTTP in asynchronous mode while the caller blocks.
 * For each hop, get() opens a connection and an AsyncRequest, whose RequestState is shared with
 * the onStatus callback. Each step (sending, receiving, every read) arms that state, starts the
 * WinHTTP call, and waits until the callback marks it complete or the stop token is seen. Redirect
 * statuses are resolved by resolveLocation and parsed again by parseHttpsAddress, so a non-HTTPS
 * hop is refused. A pinned development host skips the unknown-authority check and is instead
 * compared byte for byte with the pin once sending completes.
 */
#include "platform/windows/update/winhttp_client.h"

#include <windows.h>
// The other Windows headers build on this one.
#include <wincrypt.h>
#include <winhttp.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/windows/text/wide_text.h"

namespace sevaro::platform::windows::update {
namespace {

using updater::TransferError;
using updater::TransferFailure;

// These limits, in milliseconds, go to WinHttpSetTimeouts together with the stall limit, which
// applies to both sending and receiving.
constexpr int kResolveTimeoutMs = 15000;
constexpr int kConnectTimeoutMs = 15000;
// A send or receive that makes no progress for this long is given up. Only a
// backstop: the update service gives up sooner (its stall time), through the
// stop token.
constexpr int kStallTimeoutMs = 60000;
// The check runs at hop == 5, so redirects are followed on hops 1 to 5, and a sixth redirect
// answer fails the transfer.
constexpr int kMaxRedirects = 5;
// Each WinHttpReadData asks for at most this many bytes, the size of RequestState's buffer, so
// onBody receives pieces of up to 65536 bytes.
constexpr std::size_t kReadPiece = std::size_t{64} * 1024;
// How often a step's wait looks at its stop token.
constexpr std::chrono::milliseconds kStopPoll{50};

// Lets std::unique_ptr close WinHTTP handles. In get() the session is declared first, so
// connections and requests close before it on every return and every hop.
struct HandleCloser {
  void operator()(void* handle) const { WinHttpCloseHandle(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

// Builds a Network error naming the step, such as "connecting: " followed by the error text,
// looked up with winhttp.dll, where WinHTTP's own codes have their messages.
std::unexpected<TransferError> networkError(std::string_view step, DWORD code) {
  return std::unexpected(
      TransferError{TransferFailure::Network,
                    std::string(step) + ": " + text::windowsErrorText(code, L"winhttp.dll")});
}

// Holds the parts WinHttpConnect and WinHttpOpenRequest need. Once parseHttpsAddress has filled
// it, pathAndQuery is never empty.
struct Address {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring pathAndQuery;
};

std::expected<Address, TransferError> parseHttpsAddress(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  // Lengths of -1 make WinHttpCrackUrl return pointers into `url` instead of copies, so the parts
  // are copied into Address below while `url` is still alive.
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    return std::unexpected(TransferError{
        TransferFailure::Network, "not a usable address: " + text::toUtf8(url) + " (" +
                                      text::windowsErrorText(GetLastError(), L"winhttp.dll") +
                                      ")"});
  }
  // Every hop, the first address and each redirect target alike, passes through here before any
  // connection, so no request goes out over plain HTTP.
  if (parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return std::unexpected(TransferError{TransferFailure::Network,
                                         "refused a non-HTTPS address: " + text::toUtf8(url)});
  }
  Address address;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  // When the address names no port, WinHttpCrackUrl fills in the scheme's default, 443.
  address.port = parts.nPort;
  address.pathAndQuery.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address.pathAndQuery.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.pathAndQuery.empty()) address.pathAndQuery = L"/";
  return address;
}

// The address a Location header points to, resolved against the request's.
std::wstring resolveLocation(const Address& from, const std::wstring& location) {
  // An address with a scheme is used as it stands, and the next round's parseHttpsAddress refuses
  // it unless it is HTTPS.
  if (location.find(L"://") != std::wstring::npos) return location;
  const std::wstring origin = L"https://" + from.host + L":" + std::to_wstring(from.port);
  if (location.starts_with(L"//")) return L"https:" + location;
  if (location.starts_with(L"/")) return origin + location;
  std::wstring path = from.pathAndQuery.substr(0, from.pathAndQuery.find_first_of(L"?#"));
  path.erase(path.rfind(L'/') + 1);
  return origin + path + location;
}

std::optional<std::wstring> queryHeader(HINTERNET request, DWORD info) {
  DWORD size = 0;
  // This call has no buffer and is expected to fail with ERROR_INSUFFICIENT_BUFFER, reporting the
  // size in bytes including the terminator. Any other outcome, such as a missing header, counts as
  // absent.
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  // The second call reports the size without the terminator: for "1234" it is 10 bytes first and 8
  // bytes now, so the string is cut to its four characters.
  value.resize(size / sizeof(wchar_t));
  return value;
}

// Only these statuses are followed; 304 and every other status reach onHead as the answer.
bool isRedirect(DWORD status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// What WinHTTP's callbacks report about the one request in flight. It is
// shared with the callback and lives until WinHTTP closes the request handle,
// which may come after get() has returned when a transfer is cancelled.
struct RequestState {
  std::mutex mutex;
  std::condition_variable changed;
  bool completed = false;
  DWORD error = ERROR_SUCCESS;
  DWORD bytesRead = 0;
  std::vector<std::byte> buffer = std::vector<std::byte>(kReadPiece);
};
using StateHolder = std::shared_ptr<RequestState>;

// Runs on a WinHTTP thread with the heap StateHolder as its context. On handle closing it deletes
// that holder, dropping the callback's share of the state. A finished send, available headers, a
// finished read or an error marks the armed step complete and wakes wait().
void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, void* info, DWORD length) {
  // WinHTTP hands our context back as an integer.
  auto* holder = reinterpret_cast<StateHolder*>(context);  // NOLINT(performance-no-int-to-ptr)
  if (holder == nullptr) return;
  if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING) {
    delete holder;
    return;
  }
  RequestState& state = **holder;
  {
    const std::scoped_lock lock(state.mutex);
    switch (status) {
      case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
      case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
        break;
      case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
        // For a read, `length` is the number of bytes placed in the buffer, and 0 means the body
        // has ended.
        state.bytesRead = length;
        break;
      case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
        // wait() returns this code, so the step fails with the failed call's own error.
        state.error = static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError;
        break;
      default:
        // Other notifications return before `completed` is set or anyone is notified, so they
        // never end a wait.
        return;
    }
    state.completed = true;
  }
  state.changed.notify_all();
}

// Whether the server of `request` presented exactly the certificate `der`.
bool presentsPin(HINTERNET request, const std::vector<std::uint8_t>& der) {
  PCCERT_CONTEXT certificate = nullptr;
  DWORD size = sizeof(certificate);
  if (!WinHttpQueryOption(request, WINHTTP_OPTION_SERVER_CERT_CONTEXT, &certificate, &size) ||
      certificate == nullptr) {
    return false;
  }
  // Lengths are compared first, so std::equal never reads past the certificate's encoded bytes.
  const bool same = certificate->cbCertEncoded == der.size() &&
                    std::equal(der.begin(), der.end(), certificate->pbCertEncoded);
  // The context returned by the query belongs to the caller and is freed on every path that got
  // one.
  CertFreeCertificateContext(certificate);
  return same;
}

// The request handle in asynchronous mode: each step is started, then waited
// for until its callback or a stop request. Documented WinHTTP ends a blocked
// synchronous call when its handle is closed, but not every implementation
// does; waiting here on our own condition keeps cancelling prompt everywhere.
class AsyncRequest {
 public:
  // On any failure handle_ stays null, and get() reports that as the request failing to open. The
  // holder is deleted here only when it never became the callback's context.
  AsyncRequest(HINTERNET connection, const std::wstring& pathAndQuery)
      : state_(std::make_shared<RequestState>()) {
    handle_ =
        WinHttpOpenRequest(connection, L"GET", pathAndQuery.c_str(), nullptr, WINHTTP_NO_REFERER,
                           WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
    if (handle_ == nullptr) return;
    // A separate heap shared_ptr is used so the state can outlive this object while WinHTTP may
    // still call back; onStatus deletes it on handle closing.
    auto* holder = new StateHolder(state_);
    const DWORD_PTR context = reinterpret_cast<DWORD_PTR>(holder);
    if (!WinHttpSetOption(handle_, WINHTTP_OPTION_CONTEXT_VALUE, const_cast<DWORD_PTR*>(&context),
                          sizeof(context)) ||
        WinHttpSetStatusCallback(
            handle_, onStatus,
            WINHTTP_CALLBACK_FLAG_ALL_COMPLETIONS | WINHTTP_CALLBACK_FLAG_HANDLES,
            0) == WINHTTP_INVALID_STATUS_CALLBACK) {
      delete holder;
      WinHttpCloseHandle(handle_);
      handle_ = nullptr;
      return;
    }
    // The same value is passed again as WinHttpSendRequest's context.
    context_ = context;
  }
  AsyncRequest(const AsyncRequest&) = delete;
  AsyncRequest& operator=(const AsyncRequest&) = delete;
  ~AsyncRequest() {
    // Closing the handle also ends a step still in flight. The state stays alive through the
    // callback's holder until the closing notification arrives.
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
  }

  HINTERNET get() const { return handle_; }
  DWORD_PTR context() const { return context_; }
  RequestState& state() { return *state_; }

  // Arms the wait for the next completion; call before starting a step.
  void arm() {
    // Resetting before the step starts keeps any completion that arrives after start(). Arming
    // afterwards could erase that completion and leave wait() waiting until a stop.
    const std::scoped_lock lock(state_->mutex);
    state_->completed = false;
    state_->error = ERROR_SUCCESS;
  }

  // Waits for the armed step: its error code (ERROR_SUCCESS when it
  // completed), or ERROR_CANCELLED when `stop` was requested first. The token
  // is polled rather than waited on: with the Windows toolchain's libstdc++
  // a stop token's wake-up can leave the waiter asleep.
  DWORD wait(const std::stop_token& stop) {
    std::unique_lock lock(state_->mutex);
    // Each round waits at most 50 ms and ends early once `completed` is set. After a round with no
    // completion, the stop token is checked before waiting again.
    while (!state_->changed.wait_for(lock, kStopPoll, [this] { return state_->completed; })) {
      if (stop.stop_requested()) return ERROR_CANCELLED;
    }
    return state_->error;
  }

 private:
  StateHolder state_;
  HINTERNET handle_ = nullptr;
  DWORD_PTR context_ = 0;
};

}  // namespace

WinHttpClient::WinHttpClient(const std::optional<PinnedCertificate>& pin) {
  // The PEM is decoded twice, first for its size and then into pinnedDer_. If either decode fails,
  // pinnedDer_ stays empty and nothing is pinned.
  if (!pin) return;
  DWORD bytes = 0;
  if (!CryptStringToBinaryA(pin->pem.data(), static_cast<DWORD>(pin->pem.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &bytes, nullptr, nullptr)) {
    return;  // an unreadable pin trusts nothing more than the system does
  }
  pinnedDer_.resize(bytes);
  if (!CryptStringToBinaryA(pin->pem.data(), static_cast<DWORD>(pin->pem.size()),
                            CRYPT_STRING_BASE64HEADER, pinnedDer_.data(), &bytes, nullptr,
                            nullptr)) {
    pinnedDer_.clear();
    return;
  }
  // Keeps the part before the last colon: "localhost:8443" gives "localhost". A host without a
  // colon stays whole, because rfind's npos makes substr take everything.
  pinnedHost_ = text::toWideReplacing(pin->host.substr(0, pin->host.rfind(':')));
}

std::expected<void, TransferError> WinHttpClient::get(const updater::HttpsRequest& request,
                                                      const HeadHandler& onHead,
                                                      const BodyHandler& onBody,
                                                      std::stop_token stop) {
  const auto cancelled = [] {
    return std::unexpected(TransferError{TransferFailure::Cancelled, "cancelled"});
  };
  const auto aborted = [] {
    return std::unexpected(TransferError{TransferFailure::Aborted, "stopped by its receiver"});
  };

  // WINHTTP_FLAG_ASYNC makes the request calls return at once and report through onStatus. This
  // session and its time-outs serve every hop of the call.
  Handle session(WinHttpOpen(text::toWideReplacing(request.userAgent).c_str(),
                             WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                             WINHTTP_NO_PROXY_BYPASS, WINHTTP_FLAG_ASYNC));
  if (!session) return networkError("opening WinHTTP", GetLastError());
  WinHttpSetTimeouts(session.get(), kResolveTimeoutMs, kConnectTimeoutMs, kStallTimeoutMs,
                     kStallTimeoutMs);
  // The Accept header is the only one added, and its length is given in characters.
  const std::wstring headers = L"Accept: " + text::toWideReplacing(request.accept) + L"\r\n";

  std::wstring url = text::toWideReplacing(request.url);
  // Each round is one hop with a fresh connection and request, both closed when the round ends or
  // continues.
  for (int hop = 0;; ++hop) {
    auto address = parseHttpsAddress(url);
    if (!address) return std::unexpected(address.error());
    if (stop.stop_requested()) return cancelled();

    Handle connection(WinHttpConnect(session.get(), address->host.c_str(), address->port, 0));
    if (!connection) return networkError("connecting", GetLastError());
    AsyncRequest pending(connection.get(), address->pathAndQuery);
    HINTERNET handle = pending.get();
    if (handle == nullptr) return networkError("opening the request", GetLastError());
    // WinHTTP's own redirect handling is switched off so that each Location goes back through
    // parseHttpsAddress.
    DWORD noRedirects = WINHTTP_DISABLE_REDIRECTS;
    WinHttpSetOption(handle, WINHTTP_OPTION_DISABLE_FEATURE, &noRedirects, sizeof(noRedirects));
    // The pinned host's certificate comes from no authority the system knows;
    // it is compared with the pin below, before anything of the answer is read.
    const bool pinned =
        !pinnedDer_.empty() && CompareStringOrdinal(address->host.c_str(), -1, pinnedHost_.c_str(),
                                                    -1, TRUE) == CSTR_EQUAL;
    // Hosts are compared without regard to case, so "LocalHost" matches a pin for "localhost"; the
    // port is not compared.
    if (pinned) {
      // Only the unknown-authority check is relaxed, and only on requests to the pinned host.
      DWORD flags = SECURITY_FLAG_IGNORE_UNKNOWN_CA;
      WinHttpSetOption(handle, WINHTTP_OPTION_SECURITY_FLAGS, &flags, sizeof(flags));
    }
    // Starts one step and waits for it to complete.
    const auto step = [&](std::string_view name, auto start) -> std::expected<void, TransferError> {
      // The arm comes before start(), for the reason given at arm().
      pending.arm();
      if (!start()) return networkError(name, GetLastError());
      const DWORD code = pending.wait(stop);
      if (code == ERROR_CANCELLED) return cancelled();
      if (code != ERROR_SUCCESS) return networkError(name, code);
      return {};
    };

    // Sending completes only once the secure connection is set up, so the server's certificate can
    // be checked before the answer is received.
    if (auto sent = step("sending the request",
                         [&] {
                           return WinHttpSendRequest(
                               handle, headers.c_str(), static_cast<DWORD>(headers.size()),
                               WINHTTP_NO_REQUEST_DATA, 0, 0, pending.context());
                         });
        !sent) {
      return std::unexpected(sent.error());
    }
    // A mismatch ends the transfer before WinHttpReceiveResponse, so nothing that server sent
    // reaches onHead or onBody.
    if (pinned && !presentsPin(handle, pinnedDer_)) {
      return std::unexpected(TransferError{
          TransferFailure::Network, "the server's certificate is not the pinned development one"});
    }
    if (auto received =
            step("receiving the answer", [&] { return WinHttpReceiveResponse(handle, nullptr); });
        !received) {
      return std::unexpected(received.error());
    }

    DWORD status = 0;
    DWORD statusSize = sizeof(status);
    if (!WinHttpQueryHeaders(handle, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &statusSize,
                             WINHTTP_NO_HEADER_INDEX)) {
      return networkError("reading the status", GetLastError());
    }
    if (isRedirect(status)) {
      const auto location = queryHeader(handle, WINHTTP_QUERY_LOCATION);
      if (!location) {
        return std::unexpected(
            TransferError{TransferFailure::Network,
                          "a redirect (" + std::to_string(status) + ") without a Location"});
      }
      // Location is checked before the hop limit, so a redirect without one is reported as that
      // even at the limit.
      if (hop == kMaxRedirects) {
        return std::unexpected(TransferError{TransferFailure::Network, "too many redirects"});
      }
      // The target is resolved against this hop's address, and the next round parses it and checks
      // it again.
      url = resolveLocation(*address, *location);
      continue;
    }

    updater::ResponseHead head;
    head.status = static_cast<int>(status);
    if (const auto length = queryHeader(handle, WINHTTP_QUERY_CONTENT_LENGTH)) {
      const std::string digits = text::toUtf8(*length);
      std::uint64_t value = 0;
      const auto [end, error] =
          std::from_chars(digits.data(), digits.data() + digits.size(), value);
      // Content-Length is kept only when every character parses: "1024" gives 1024, while "1024 ",
      // an empty value or one too large for 64 bits leaves contentLength unset.
      if (error == std::errc{} && end == digits.data() + digits.size()) head.contentLength = value;
    }
    // A refusal from onHead stops the transfer before any body is read.
    if (!onHead(head)) return aborted();

    // Reads go into the state's buffer, which the callback's holder keeps alive even if a read
    // outlives this call.
    RequestState& state = pending.state();
    for (;;) {
      if (auto read = step("receiving the body",
                           [&] {
                             return WinHttpReadData(handle, state.buffer.data(),
                                                    static_cast<DWORD>(state.buffer.size()),
                                                    nullptr);
                           });
          !read) {
        return std::unexpected(read.error());
      }
      // A completed read of 0 bytes is the end of the body, so success is returned only after
      // every piece has reached onBody.
      if (state.bytesRead == 0) return {};
      if (!onBody(std::span<const std::byte>(state.buffer.data(), state.bytesRead))) {
        return aborted();
      }
    }
  }
}

}  // namespace sevaro::platform::windows::update
