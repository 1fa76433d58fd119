/*
 * Implements UpdateService. check and downloadAndInstall each hand their work to a worker thread
 * through startWorker, and the worker posts its result to the event loop through post_ unless the
 * service is being destroyed. A check asks each configured endpoint in turn for the manifest,
 * compares the manifest's version with the running one, and stores the chosen package in held_
 * under a fresh rid. downloadAndInstall takes that entry out, downloads it through get, verifies
 * its minisign signature and gives the bytes to the installer. mutex_ guards held_, nextRid_,
 * installing_, installingRid_, installStop_ and workers_, which the event-loop calls and the
 * workers share.
 */
#include "updater/update_service.h"

#include <algorithm>
#include <utility>

#include "updater/endpoint.h"
#include "updater/minisign.h"
#include "updater/stall_watch.h"

namespace sevaro::updater {
namespace {

// Any 2xx counts, 204 included; fetchManifest later tells 204 apart as "no update".
bool isSuccess(int status) { return status >= 200 && status <= 299; }
constexpr int kNoContent = 204;

// A cancelled transfer becomes Cancelled, which runCheck uses to stop trying further endpoints;
// every other failure becomes Transport and carries the client's message.
Error transferError(const TransferError& error, std::string_view what) {
  if (error.failure == TransferFailure::Cancelled) {
    return {ErrorKind::Cancelled, std::string(what) + " was cancelled"};
  }
  return {ErrorKind::Transport, std::string(what) + " failed: " + error.message};
}

// The status goes into the Error beside the text, not only into the message.
Error httpStatusError(std::string_view what, int status) {
  return {ErrorKind::HttpStatus,
          std::string(what) + " answered with status " + std::to_string(status), status};
}

// The configured key, told apart from a build that has none.
std::expected<minisign::PublicKey, Error> publicKeyOf(const std::string& base64) {
  // An empty key is reported as NoUpdateKey rather than as a configuration fault. runCheck and
  // runInstall both call this, so neither goes ahead without a usable key.
  if (base64.empty()) {
    return std::unexpected(
        Error{ErrorKind::NoUpdateKey, "this build has no update public key, so it cannot update"});
  }
  auto key = minisign::parsePublicKeyBase64(base64);
  if (!key) {
    return std::unexpected(
        Error{ErrorKind::Configuration, "the update public key is not usable: " + key.error()});
  }
  return *key;
}

std::string tooLarge(std::uint64_t size, std::uint64_t limit) {
  return "the package is " + std::to_string(size) + " bytes, more than the limit of " +
         std::to_string(limit) + " bytes";
}

}  // namespace

UpdateService::UpdateService(UpdateConfig config, HttpsClient& client, Installer& installer,
                             PostTask post)
    : config_(std::move(config)), client_(client), installer_(installer), post_(std::move(post)) {}

// The workers are moved out under the lock so the joins happen without holding mutex_, which
// finishing workers take themselves, as the install worker does to clear installing_.
UpdateService::~UpdateService() {
  std::vector<Worker> workers;
  {
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  // Every worker is asked to stop before any is joined, so they wind down together rather than one
  // after another.
  for (auto& worker : workers) worker.thread.request_stop();
  // jthread joins when it is destroyed.
}

std::string UpdateService::userAgent() const {
  return std::string(kUserAgentProduct) + '/' + config_.currentVersion;
}

// Each call first drops workers whose flag says they returned, so workers_ does not grow with
// every check. The flag is shared through a pointer because both the thread's lambda and the
// Worker record, which may move inside the vector, need it.
void UpdateService::startWorker(std::function<void(const std::stop_token&)> work) {
  std::lock_guard lock(mutex_);
  std::erase_if(workers_, [](const Worker& worker) { return worker.done->load(); });
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(
      Worker{std::jthread([work = std::move(work), done](const std::stop_token& stop) {
               work(stop);
               // Set only after work has returned, including any post it made.
               done->store(true);
             }),
             done});
}

void UpdateService::check(CheckCallback done) {
  startWorker([this, done = std::move(done)](const std::stop_token& stop) {
    CheckResult result = runCheck(stop);
    // Once the service is being destroyed, the result is dropped and `done` is never posted, as
    // the destructor's contract promises.
    if (stop.stop_requested()) return;
    // mutable lets the result be moved into `done` instead of copied.
    post_([done, result = std::move(result)]() mutable { done(std::move(result)); });
  });
}

// The head handler records the status and turns down the body of a non-2xx answer or of an
// announced oversized one. The body handler checks kMaxManifestBytes again on what actually
// arrives, since the length may be unannounced. Afterwards a handler's refusal is reported first,
// then a non-2xx status, then the transfer error, and 204 yields nullopt.
std::expected<std::optional<std::string>, Error> UpdateService::fetchManifest(
    const std::string& url, const std::stop_token& stop) {
  ResponseHead head;
  std::string body;
  std::optional<Error> refused;
  auto fetched = get(
      {url, std::string(kManifestMediaType), userAgent()},
      [&](const ResponseHead& answer) {
        head = answer;
        if (!isSuccess(answer.status)) return false;  // its body is of no use
        if (answer.contentLength && *answer.contentLength > kMaxManifestBytes) {
          refused = Error{ErrorKind::Manifest, "the manifest at " + url + " is too large"};
          return false;
        }
        return true;
      },
      [&](std::span<const std::byte> piece) {
        if (body.size() + piece.size() > kMaxManifestBytes) {
          refused = Error{ErrorKind::Manifest, "the manifest at " + url + " is too large"};
          return false;
        }
        body.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        return true;
      },
      stop, "the request to " + url);
  if (refused) return std::unexpected(*refused);
  // A status of 0 is taken as "no head arrived", so the transfer error below is reported instead.
  // A 404, by contrast, is reported as HttpStatus 404 rather than as whatever get returned for the
  // stopped transfer.
  if (head.status != 0 && !isSuccess(head.status)) {
    return std::unexpected(httpStatusError("the update endpoint " + url, head.status));
  }
  if (!fetched) return std::unexpected(fetched.error());
  if (head.status == kNoContent) return std::nullopt;
  return body;
}

// Configuration is checked before any request: endpoints, key, running version, and every expanded
// URL must be HTTPS. A single non-HTTPS endpoint therefore fails the check even if an earlier one
// would have answered. Endpoints are then tried in order, and the first valid manifest wins. For
// example, if A answers 500 and B serves a valid manifest, B's is used; if both fail, B's error is
// reported.
CheckResult UpdateService::runCheck(const std::stop_token& stop) {
  if (config_.endpoints.empty()) {
    return std::unexpected(Error{ErrorKind::Configuration, "no update endpoint is configured"});
  }
  if (auto key = publicKeyOf(config_.publicKey); !key) return std::unexpected(key.error());
  auto current = parseVersion(config_.currentVersion);
  if (!current) {
    return std::unexpected(
        Error{ErrorKind::Configuration, "the running version " + current.error()});
  }
  std::vector<std::string> urls;
  for (const auto& endpoint : config_.endpoints) {
    urls.push_back(expandPlaceholders(endpoint, config_.currentVersion, config_.target));
    if (!isHttpsUrl(urls.back())) {
      return std::unexpected(
          Error{ErrorKind::Configuration, "the update endpoint " + urls.back() + " is not HTTPS"});
    }
  }

  std::optional<Manifest> manifest;
  std::optional<Error> lastError;
  for (const auto& url : urls) {
    auto text = fetchManifest(url, stop);
    if (!text) {
      // A cancel ends the check at once instead of moving on to the next endpoint.
      if (text.error().kind == ErrorKind::Cancelled) return std::unexpected(text.error());
      lastError = text.error();
      continue;
    }
    // A 204 from any endpoint means nothing newer, and no later endpoint is asked.
    if (!*text) return std::nullopt;
    auto parsed = parseManifest(**text);
    if (!parsed) {
      lastError =
          Error{ErrorKind::Manifest, "the manifest at " + url + " is not valid: " + parsed.error()};
      continue;
    }
    manifest = std::move(*parsed);
    break;
  }
  // Reports the error of the last endpoint tried.
  if (!manifest) {
    return std::unexpected(
        lastError.value_or(Error{ErrorKind::NoRelease, "no valid release could be fetched"}));
  }
  // Build metadata takes no part, so 0.2.0+a equals 0.2.0 and gives nullopt. A running 0.2.0 never
  // takes 0.2.0-beta, which orders below it.
  if (manifest->version <= *current) return std::nullopt;

  auto package = findPackage(*manifest, targetNames(config_.target));
  if (!package) return std::unexpected(package.error());
  // The package address comes from the downloaded manifest, so it is held to HTTPS as well.
  if (!isHttpsUrl(package->url)) {
    return std::unexpected(
        Error{ErrorKind::Manifest, "the package address " + package->url + " is not HTTPS"});
  }

  UpdateRecord record;
  record.currentVersion = config_.currentVersion;
  record.version = manifest->version.text();
  record.date = manifest->pubDate;
  record.body = manifest->notes;
  record.rawJson = std::move(manifest->raw);
  record.bundleType = config_.target.bundleType;
  // The lock covers only nextRid_ and held_. Since rids start at 1, 0 never names a held update,
  // which cancel relies on.
  std::lock_guard lock(mutex_);
  record.rid = nextRid_++;
  // The page receives only the rid; the package location stays here until downloadAndInstall or
  // close takes it.
  held_.emplace(record.rid, Held{record.version, std::move(*package)});
  return record;
}

// Busy takes precedence over an unknown rid. The held entry is removed before the download starts,
// so a rid is installed at most once: after a failure or cancel, a new check is needed to get a
// new rid. A fresh stop_source keeps an earlier cancel from carrying over.
void UpdateService::downloadAndInstall(std::uint64_t rid, ProgressCallback onProgress,
                                       InstallCallback done) {
  std::optional<Held> update;
  std::optional<Error> refused;
  {
    std::lock_guard lock(mutex_);
    const auto held = held_.find(rid);
    if (installing_) {
      refused = Error{ErrorKind::Busy, "an update is already being installed"};
    } else if (held == held_.end()) {
      refused = Error{ErrorKind::UnknownUpdate, "no update is held under " + std::to_string(rid)};
    } else {
      update = std::move(held->second);
      held_.erase(held);
      installing_ = true;
      installingRid_ = rid;
      installStop_ = std::stop_source();
    }
  }
  if (refused) {
    // Refusals go through post_ too, so `done` is always run by the event loop like every other
    // result.
    post_([done = std::move(done), error = std::move(*refused)] { done(std::unexpected(error)); });
    return;
  }
  startWorker([this, update = std::move(*update), onProgress = std::move(onProgress),
               done = std::move(done)](const std::stop_token& shutdown) {
    // Copies of a stop_source share one stop state, so cancel()'s request_stop on installStop_
    // reaches this copy. installStop_ cannot be replaced meanwhile, because installing_ stays true
    // until this worker clears it.
    std::stop_source cancel = [this] {
      std::lock_guard lock(mutex_);
      return installStop_;
    }();
    // Shutting down cancels too, but then nobody is told.
    const std::stop_callback forward(shutdown, [cancel]() mutable { cancel.request_stop(); });
    InstallResult result = runInstall(update, onProgress, cancel.get_token());
    {
      std::lock_guard lock(mutex_);
      // Cleared before the result is posted, so a new installation can start as soon as this one
      // has ended; cancel tests installing_ before installingRid_.
      installing_ = false;
    }
    if (shutdown.stop_requested()) return;
    post_([done, result = std::move(result)]() mutable { done(std::move(result)); });
  });
}

// The key and signature are parsed before downloading. The download is capped at maxPackageBytes,
// checked against the announced length and again against the received total. The whole package is
// then verified, cancel is checked one last time under the lock, and only then does the installer
// receive the bytes.
InstallResult UpdateService::runInstall(const Held& update, const ProgressCallback& onProgress,
                                        const std::stop_token& stop) {
  auto key = publicKeyOf(config_.publicKey);
  if (!key) return std::unexpected(key.error());
  // A malformed signature fails before anything is downloaded.
  auto signature = minisign::parseSignatureBase64(update.package.signature);
  if (!signature) return std::unexpected(Error{ErrorKind::Signature, signature.error()});

  auto report = [&](DownloadEvent event) {
    // onProgress may be empty; then no events are posted at all.
    if (onProgress) post_([onProgress, event] { onProgress(event); });
  };
  const std::uint64_t limit = config_.maxPackageBytes;
  std::vector<std::byte> bytes;
  std::optional<Error> refused;
  auto fetched = get(
      {update.package.url, std::string(kPackageMediaType), userAgent()},
      [&](const ResponseHead& head) {
        if (!isSuccess(head.status)) {
          refused = httpStatusError("the package download of " + update.package.url, head.status);
          return false;
        }
        // With a limit of 100 MB and an announced 150 MB, the download is refused before any body
        // byte arrives.
        if (head.contentLength && *head.contentLength > limit) {
          refused = Error{ErrorKind::TooLarge, tooLarge(*head.contentLength, limit)};
          return false;
        }
        // Sized once when the length is known, so the buffer is never copied to grow.
        if (head.contentLength) bytes.reserve(*head.contentLength);
        report(DownloadStarted{head.contentLength});
        return true;
      },
      [&](std::span<const std::byte> piece) {
        // With a limit of 1000, 900 bytes held and a piece of 200, the total of 1100 exceeds the
        // limit, and the message names 1100 bytes.
        if (bytes.size() + piece.size() > limit) {
          refused = Error{ErrorKind::TooLarge, tooLarge(bytes.size() + piece.size(), limit)};
          return false;
        }
        bytes.insert(bytes.end(), piece.begin(), piece.end());
        report(DownloadProgress{piece.size()});
        return true;
      },
      stop, "the package download of " + update.package.url);
  // The handler's own reason is reported ahead of the transfer error that its refusal caused.
  if (refused) return std::unexpected(*refused);
  if (!fetched) return std::unexpected(fetched.error());
  report(DownloadFinished{});

  if (auto verified = minisign::verify(*key, *signature, bytes); !verified) {
    return std::unexpected(
        Error{ErrorKind::Signature,
              "the update " + update.version + " was not installed: " + verified.error()});
  }
  {
    // From here on the installation runs to its end: a later cancel finds nothing to stop.
    std::lock_guard lock(mutex_);
    // This check and the reset of installingRid_ happen under the lock that cancel() takes. A
    // cancel therefore either lands here as Cancelled or is refused with false; it never reports
    // success once the installer has begun.
    if (stop.stop_requested()) {
      return std::unexpected(Error{ErrorKind::Cancelled, "the installation was cancelled"});
    }
    installingRid_ = 0;
  }
  return installer_.install(bytes);
}

// The transfer gets its own stop_source with two causes: the caller's token, and the StallWatch
// callback, which the watch invokes after stallTimeout. The head and every piece are passed
// through to the caller's handlers and reported to the watch as progress. A transfer that ends
// Cancelled only because the watch stalled becomes Stalled, e.g. "the request to … received
// nothing for 30000 ms".
std::expected<void, Error> UpdateService::get(const HttpsRequest& request,
                                              const HttpsClient::HeadHandler& onHead,
                                              const HttpsClient::BodyHandler& onBody,
                                              const std::stop_token& stop,
                                              const std::string& what) {
  std::stop_source transfer;
  // If the caller's stop was already requested, std::stop_callback runs at construction, so the
  // transfer starts already stopped.
  const std::stop_callback forward(stop, [&transfer] { transfer.request_stop(); });
  StallWatch watch(config_.stallTimeout, [&transfer] { transfer.request_stop(); });
  auto fetched = client_.get(
      request,
      [&](const ResponseHead& head) {
        watch.progress();
        return onHead(head);
      },
      [&](std::span<const std::byte> piece) {
        watch.progress();
        return onBody(piece);
      },
      transfer.get_token());
  if (fetched) return {};
  // A stop by the caller stays Cancelled even when the watch has stalled too.
  if (fetched.error().failure == TransferFailure::Cancelled && !stop.stop_requested() &&
      watch.stalled()) {
    return std::unexpected(Error{
        ErrorKind::Stalled,
        what + " received nothing for " + std::to_string(config_.stallTimeout.count()) + " ms"});
  }
  return std::unexpected(transferError(fetched.error(), what));
}

// rid 0 never matches. The result is request_stop's, which is false when a stop was already
// requested, so a second cancel of the same rid returns false.
bool UpdateService::cancel(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  if (!installing_ || rid == 0 || installingRid_ != rid) return false;
  return installStop_.request_stop();
}

// An unknown rid is ignored, and so is one already taken out by downloadAndInstall.
void UpdateService::close(std::uint64_t rid) {
  std::lock_guard lock(mutex_);
  held_.erase(rid);
}

}  // namespace sevaro::updater
