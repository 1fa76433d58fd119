/*
 * Performs one HTTPS GET per call with a fresh libcurl easy handle, passing the response head and
 * then each body chunk to the caller's handlers. A Transfer on get()'s stack carries the handlers
 * and the stop token into libcurl's write and progress callbacks. The head is delivered lazily, on
 * the first body chunk or after the transfer ends when there was no body. get() turns the outcome
 * into Aborted when a handler refused, Cancelled when the stop token ended it, and Network
 * otherwise. When a pin is set and the request's host:port equals it, the pinned PEM is given to
 * libcurl as the CA bundle for that request.
 */
#include "platform/linux/update/curl_https_client.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace sevaro::platform::linux_os::update {
namespace {

constexpr std::chrono::milliseconds kConnectTimeout{15000};
// A transfer that receives nothing for this long is given up. Only a
// backstop: the update service gives up sooner (its stall time), through the
// stop token.
constexpr std::chrono::seconds kStallTimeout{60};
// Redirects are followed up to this count, and every hop stays HTTPS only.
constexpr long kMaxRedirects = 5;

// Deleters that let unique_ptr free each libcurl resource on every early return of authorityOf()
// and get().
struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlStringDeleter {
  void operator()(char* text) const { curl_free(text); }
};
using CurlString = std::unique_ptr<char, CurlStringDeleter>;

// "host:port" of an address, the port filled in from the scheme when absent.
std::optional<std::string> authorityOf(const std::string& url) {
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) {
    return std::nullopt;
  }
  char* host = nullptr;
  char* port = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return std::nullopt;
  // Ownership is taken as soon as the host is fetched, so the early return on a port failure still
  // frees it.
  CurlString ownedHost(host);
  if (curl_url_get(parsed.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) != CURLUE_OK) {
    return std::nullopt;
  }
  CurlString ownedPort(port);
  return std::string(host) + ':' + port;
}

// State of one transfer, reached from libcurl's callbacks.
struct Transfer {
  // onHead and onBody point at get()'s arguments and are valid only while curl_easy_perform runs.
  // aborted is set only by a handler's refusal, which lets get() tell that case apart from a
  // cancel or a network error, since libcurl reports all of them as errors.
  CURL* handle = nullptr;
  const updater::HttpsClient::HeadHandler* onHead = nullptr;
  const updater::HttpsClient::BodyHandler* onBody = nullptr;
  std::stop_token stop;
  bool headDelivered = false;
  bool aborted = false;

  // headDelivered is set first, so the head is delivered at most once, whether from onWrite or
  // after perform. A length that libcurl reports as unknown (-1) leaves contentLength at its
  // default.
  bool deliverHead() {
    headDelivered = true;
    updater::ResponseHead head;
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    head.status = static_cast<int>(status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK &&
        length >= 0) {
      head.contentLength = static_cast<std::uint64_t>(length);
    }
    aborted = !(*onHead)(head);
    return !aborted;
  }
};

// Any return other than size*count makes libcurl end the transfer. Returning 0 when the head is
// refused also stops it before the body handler ever runs.
std::size_t onWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  if (!transfer.headDelivered && !transfer.deliverHead()) return 0;
  if (!(*transfer.onBody)({reinterpret_cast<const std::byte*>(data), length})) {
    transfer.aborted = true;
    return 0;  // libcurl ends the transfer with a write error
  }
  return length;
}

// libcurl calls this periodically while NOPROGRESS is 0, also while no data arrives, so a stop
// request ends even a silent transfer. A non-zero return yields CURLE_ABORTED_BY_CALLBACK.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

// curl_global_init is not thread-safe, so call_once runs it once per process even when clients are
// constructed on several threads.
void initCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlHttpsClient::CurlHttpsClient(std::optional<PinnedCertificate> pin) : pin_(std::move(pin)) {
  initCurlOnce();
}

std::expected<void, updater::TransferError> CurlHttpsClient::get(
    const updater::HttpsRequest& request, const HeadHandler& onHead, const BodyHandler& onBody,
    std::stop_token stop) {
  using updater::TransferError;
  using updater::TransferFailure;
  std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
  if (!handle) return std::unexpected(TransferError{TransferFailure::Network, "libcurl failed"});
  CURL* curl = handle.get();

  // The header list must outlive curl_easy_perform; it lives until get() returns.
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, ("Accept: " + request.accept).c_str()));
  Transfer transfer{curl, &onHead, &onBody, stop};
  // On failure libcurl writes a detail text here. Zero-filling it lets an empty first byte mean
  // there is no detail.
  char errorText[CURL_ERROR_SIZE] = {};

  curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(curl, CURLOPT_USERAGENT, request.userAgent.c_str());
  // This stops libcurl from using signals, which matters when get() runs on several threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectTimeout.count()));
  // A stall means under 1 byte per second for kStallTimeout seconds. This bounds silence, not the
  // total length of the transfer.
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(kStallTimeout.count()));
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onWrite);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  // Declared outside the if so that it lives through perform. With CURL_BLOB_NOCOPY libcurl reads
  // pin_'s string in place.
  curl_blob pinned{};
  const auto authority = authorityOf(request.url);
  if (pin_ && authority && authority == authorityOf("https://" + pin_->hostPort)) {
    pinned.data = pin_->certificatePem.data();
    pinned.len = pin_->certificatePem.size();
    pinned.flags = CURL_BLOB_NOCOPY;
    curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &pinned);
  }

  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    // A response without a body never calls onWrite, so an empty 200 or a 204 gets its head
    // delivered here.
    if (!transfer.headDelivered && !transfer.deliverHead()) {
      return std::unexpected(TransferError{TransferFailure::Aborted, "stopped by its receiver"});
    }
    return {};
  }
  // This is checked before the stop token, so a receiver's refusal is reported as Aborted even
  // when a stop was also requested.
  if (transfer.aborted) {
    return std::unexpected(TransferError{TransferFailure::Aborted, "stopped by its receiver"});
  }
  // Only an abort that comes from onProgress while the token is set counts as cancelled.
  if (code == CURLE_ABORTED_BY_CALLBACK && stop.stop_requested()) {
    return std::unexpected(TransferError{TransferFailure::Cancelled, "cancelled"});
  }
  std::string message = curl_easy_strerror(code);
  if (errorText[0] != '\0') message += std::string(" (") + errorText + ")";
  return std::unexpected(TransferError{TransferFailure::Network, std::move(message)});
}

}  // namespace sevaro::platform::linux_os::update
