#pragma once

// The update service: finds a newer release through the release manifest,
// downloads its package, verifies its minisign signature and has it installed.
// The app owns one; every operation runs on a worker thread of the service and
// reports back through the app's event loop.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <variant>
#include <vector>

#include "updater/error.h"
#include "updater/https_client.h"
#include "updater/installer.h"
#include "updater/manifest.h"
#include "updater/package.h"
#include "updater/target.h"

namespace sevaro::updater {

inline constexpr std::string_view kUserAgentProduct = "sevaro-updater";
inline constexpr std::string_view kManifestMediaType = "application/json";
inline constexpr std::string_view kPackageMediaType = "application/octet-stream";
// A request that receives nothing for this long is given up.
inline constexpr std::chrono::milliseconds kStallTimeout{30000};

struct UpdateConfig {
  std::vector<std::string> endpoints;  // tried in order; placeholders allowed
  std::string publicKey;               // Base64 of the minisign public key file
  std::string currentVersion;          // the running version, e.g. "0.1.0"
  Target target;                       // this build, e.g. linux / x86_64 / bin
  std::uint64_t maxPackageBytes = kMaxPackageBytes;
  std::chrono::milliseconds stallTimeout = kStallTimeout;
};

// An update found by a check, held by the service under `rid`.
struct UpdateRecord {
  std::uint64_t rid = 0;
  std::string currentVersion;
  std::string version;              // without leading letters v
  std::optional<std::string> date;  // `pub_date` as received
  std::optional<std::string> body;  // `notes`
  nlohmann::json rawJson;           // the manifest as received
  // The running copy's bundle kind (Target::bundleType): the page offers to
  // install only what this program can replace itself.
  std::string bundleType;
};

struct DownloadStarted {
  std::optional<std::uint64_t> contentLength;  // as announced, if it was
};
struct DownloadProgress {
  std::uint64_t chunkLength = 0;  // bytes received in this piece
};
struct DownloadFinished {};
using DownloadEvent = std::variant<DownloadStarted, DownloadProgress, DownloadFinished>;

// Runs a task on the app's event loop. Called from the service's worker
// threads; it must stay callable for as long as the service exists.
using PostTask = std::function<void(std::function<void()>)>;

using CheckResult = std::expected<std::optional<UpdateRecord>, Error>;  // nullopt: nothing newer
using CheckCallback = std::function<void(CheckResult)>;
using ProgressCallback = std::function<void(const DownloadEvent&)>;
using InstallResult = std::expected<InstallOutcome, Error>;
using InstallCallback = std::function<void(InstallResult)>;

class UpdateService {
 public:
  // `client` and `installer` must outlive the service.
  UpdateService(UpdateConfig config, HttpsClient& client, Installer& installer, PostTask post);
  UpdateService(const UpdateService&) = delete;
  UpdateService& operator=(const UpdateService&) = delete;
  // Cancels running work and waits for it; callbacks of cancelled work are not called.
  ~UpdateService();

  // Asks the endpoints for the release manifest; `done` gets the newer update
  // or nullopt. Callbacks run on the event loop through `post`.
  void check(CheckCallback done);

  // Downloads the update held under `rid` (consuming it), reporting Started,
  // Progress for every piece and Finished to `onProgress` (may be empty),
  // verifies the signature and hands the package to the installer. `done` gets
  // what the app must do next. One installation runs at a time. A download
  // that receives nothing for the stall time fails as Stalled.
  void downloadAndInstall(std::uint64_t rid, ProgressCallback onProgress, InstallCallback done);

  // Stops the download of the update under `rid` if it is still downloading or
  // being verified: its `done` then gets Cancelled, and nothing was written.
  // Once the installer has begun it runs to its end. False when no
  // installation of `rid` is running.
  bool cancel(std::uint64_t rid);

  // Forgets the update held under `rid`, if any.
  void close(std::uint64_t rid);

  // "sevaro-updater/<version>", sent with every request.
  std::string userAgent() const;

 private:
  struct Held {
    std::string version;
    PackageLocation package;
  };
  struct Worker {
    std::jthread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  CheckResult runCheck(const std::stop_token& stop);
  InstallResult runInstall(const Held& update, const ProgressCallback& onProgress,
                           const std::stop_token& stop);
  // One GET, given up when nothing arrives for the stall time; `what` names
  // the request in the error.
  std::expected<void, Error> get(const HttpsRequest& request,
                                 const HttpsClient::HeadHandler& onHead,
                                 const HttpsClient::BodyHandler& onBody,
                                 const std::stop_token& stop, const std::string& what);
  // The manifest's text, or nullopt when the endpoint says there is no update (204).
  std::expected<std::optional<std::string>, Error> fetchManifest(const std::string& url,
                                                                 const std::stop_token& stop);
  void startWorker(std::function<void(const std::stop_token&)> work);

  const UpdateConfig config_;
  HttpsClient& client_;
  Installer& installer_;
  const PostTask post_;

  std::mutex mutex_;
  std::map<std::uint64_t, Held> held_;
  std::uint64_t nextRid_ = 1;
  bool installing_ = false;
  std::uint64_t installingRid_ = 0;  // 0 once the installer has begun
  std::stop_source installStop_;     // the running installation's cancel
  std::vector<Worker> workers_;
};

}  // namespace sevaro::updater
