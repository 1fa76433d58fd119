// The update service end to end over HTTPS against the reference service,
// which serves the manifest and the packages from a scratch folder, with keys
// made by the minisign tool and a fake program file that an update replaces.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "api_client.hpp"
#include "fakes/fake_update_backend.h"
#include "platform/linux/update/curl_https_client.h"
#include "platform/linux/update/executable_installer.h"
#include "service_process.hpp"
#include "updater/minisign.h"
#include "updater/update_service.h"
#include "updater_test_support.h"

namespace sevaro::updater {
namespace {

using nlohmann::json;
using platform::linux_os::update::CurlHttpsClient;
using platform::linux_os::update::ExecutableInstaller;
using platform::linux_os::update::PinnedCertificate;
using testing::MinisignKey;
using testing::readFile;
using testing::Scratch;
using testing::TestLoop;
using testing::toBase64;
using testing::writeFile;

// The program file's contents at the start of every case; failing installs are checked against it
// to show the running copy was not replaced.
const std::string kRunning =
    "\x7f"
    "ELF version 0.1.0";
// The target the service looks up in manifests; as the missing-target case shows, this makes it
// try the keys linux-x86_64 and then linux-x86_64-bin.
const Target kLinux{"linux", "x86_64", "bin"};

// Waits for one callback's value on the test loop.
template <typename T>
T await(TestLoop& loop, const std::function<void(std::function<void(T)>)>& start) {
  // Filled by the callback, which the service must deliver through the loop's poster; otherwise
  // runUntil only gives up at its timeout.
  std::optional<T> result;
  start([&](T value) { result.emplace(std::move(value)); });
  EXPECT_TRUE(loop.runUntil([&] { return result.has_value(); })) << "no answer in time";
  // When no answer arrives, the failed expectation is recorded and the exception ends the test
  // before an empty optional is read.
  if (!result) throw std::runtime_error("no answer");
  return std::move(*result);
}

// Each test gets a fresh scratch folder with an updates folder that the reference service serves,
// a program file that installs replace, a running service and an HTTPS client for it; the keys are
// made once per suite.
class UpdaterServiceTest : public ::testing::Test {
 protected:
  // Keys are made once for the whole suite because each one runs the external minisign tool; ours_
  // is the key the config accepts, and theirs_ signs packages that must be refused.
  static void SetUpTestSuite() {
    keys_ = new Scratch();
    ours_ = new MinisignKey(keys_->path() / "ours");
    theirs_ = new MinisignKey(keys_->path() / "theirs");
  }
  // Deleted in the reverse of creation order; keys_ goes last because both key folders sit inside
  // it.
  static void TearDownTestSuite() {
    delete theirs_;
    delete ours_;
    delete keys_;
  }

  void SetUp() override {
    // The updates folder must exist before the service starts, because the service is given it as
    // updatesDir.
    updates_ = scratch_.path() / "updates";
    std::filesystem::create_directories(updates_);
    std::filesystem::create_directories(scratch_.path() / "app");
    program_ = scratch_.path() / "app" / "sevaro";
    writeFile(program_, kRunning);
    ::chmod(program_.c_str(), 0755);

    ::sevaro::testing::ServiceOptions options;
    options.database = scratch_.path() / "service.db";
    options.updatesDir = updates_;
    auto started =
        ::sevaro::testing::ServiceProcess::start(options, scratch_.path() / "service.log");
    // A failed start stops the test here; service_ then stays empty, so TearDown does not try to
    // stop it.
    ASSERT_TRUE(started) << started.error();
    service_.emplace(std::move(*started));
    // The port is only known once the service runs, so the base URL and the client are built after
    // the start.
    base_ = "https://127.0.0.1:" + std::to_string(service_->port());
    // The client pairs this host and port with the certificate file the reference service
    // presents.
    client_.emplace(PinnedCertificate{"127.0.0.1:" + std::to_string(service_->port()),
                                      readFile(::sevaro::testing::kServerCert)});
  }
  void TearDown() override {
    if (service_) {
      // The service is expected to exit with status 0, so a crash during a test also fails the
      // test.
      EXPECT_EQ(service_->stop(), 0);
    }
  }

  UpdateConfig config() const {
    // One endpoint, our public key, running version 0.1.0 and the Linux target; tests copy this
    // and change single fields.
    return {{base_ + "/sevaro-updates/latest.json"}, ours_->publicKeyBase64(), "0.1.0", kLinux};
  }
  std::string url(const std::string& file) const { return base_ + "/sevaro-updates/" + file; }

  // Writes the package and its signature into the updates folder; the
  // signature field of the manifest (Base64 of the signature file).
  std::string publishPackage(const std::string& file, const std::string& bytes,
                             const MinisignKey& key, bool legacy = false) {
    writeFile(updates_ / file, bytes);
    // The trusted comment carries a fixed timestamp and the file name, and the signature file is
    // Base64-encoded because that is how the manifest carries it.
    return toBase64(key.sign(updates_ / file, "timestamp:1700000000\tfile:" + file, legacy));
  }
  void publishManifest(const json& manifest) {
    // Overwrites any earlier manifest, so each case sees only its own.
    writeFile(updates_ / "latest.json", manifest.dump());
  }
  json platformsManifest(const std::string& version, const std::string& signature,
                         const std::string& file = "sevaro-0.2.0") const {
    // Notes and a date are set so that checks can read them back; the Windows entry never matches
    // kLinux, but it keeps the manifest multi-platform.
    return {{"version", version},
            {"notes", "修复若干问题"},
            {"pub_date", "2024-05-01T08:30:00Z"},
            {"platforms",
             {{"linux-x86_64", {{"url", url(file)}, {"signature", signature}}},
              {"windows-x86_64", {{"url", url("setup.exe")}, {"signature", signature}}}}}};
  }
  void inject(const json& injection) {
    ::sevaro::testing::ApiClient api(service_->port());
    ASSERT_EQ(api.post("/__test/inject", injection).status, 200);
  }

  CheckResult check(UpdateService& service) {
    return await<CheckResult>(loop_, [&](CheckCallback done) { service.check(std::move(done)); });
  }
  InstallResult install(UpdateService& service, std::uint64_t rid,
                        std::vector<DownloadEvent>* events = nullptr) {
    return await<InstallResult>(loop_, [&](InstallCallback done) {
      // The progress callback captures the pointer by value; with nullptr the events are dropped.
      service.downloadAndInstall(
          rid,
          [events](const DownloadEvent& e) {
            if (events) events->push_back(e);
          },
          std::move(done));
    });
  }

  static inline Scratch* keys_ = nullptr;
  static inline MinisignKey* ours_ = nullptr;
  static inline MinisignKey* theirs_ = nullptr;
  Scratch scratch_;
  std::filesystem::path updates_;
  std::filesystem::path program_;
  std::optional<::sevaro::testing::ServiceProcess> service_;
  std::string base_;
  std::optional<CurlHttpsClient> client_;
  TestLoop loop_;
};

TEST_F(UpdaterServiceTest, CheckOffersOnlyANewerReleaseForThisTarget) {
  const std::string signature = publishPackage("sevaro-0.2.0",
                                               "\x7f"
                                               "ELF new",
                                               *ours_);
  // Only a Windows entry, so nothing matches this target and the check fails with MissingTarget.
  const json windowsOnly = {
      {"version", "0.2.0"},
      {"platforms", {{"windows-x86_64", {{"url", url("a")}, {"signature", signature}}}}}};
  // Only the installer-specific key with the -bin suffix, which the service tries second and still
  // accepts.
  const json bundleOnly = {
      {"version", "0.2.0"},
      {"platforms",
       {{"linux-x86_64-bin", {{"url", url("sevaro-0.2.0")}, {"signature", signature}}}}}};
  // Flat form: url and signature at the top level apply to any target, with no platforms map.
  const json flat = {{"version", "0.1.1"}, {"url", url("sevaro-0.2.0")}, {"signature", signature}};
  json plainHttp = platformsManifest("0.2.0", signature);
  // Only the package URL is made plain HTTP, so the manifest itself is still fetched over HTTPS
  // and then rejected.
  plainHttp["platforms"]["linux-x86_64"]["url"] = "http://127.0.0.1:1/sevaro-0.2.0";
  struct Case {
    const char* name = "";
    // manifest unset means no latest.json exists; message is a substring the error text must
    // contain.
    std::optional<json> manifest;  // none: no latest.json
    std::optional<json> injection;
    // An empty version means a successful check that finds nothing newer.
    const char* version = "";  // "": nothing newer
    std::optional<ErrorKind> error;
    const char* message = "";
    std::optional<int> status{};  // of an HttpStatus error
  } cases[] = {
      {"no content",
       platformsManifest("0.2.0", signature),
       json{{"path", "/sevaro-updates/latest.json"}, {"status", 204}, {"times", 1}},
       "",
       {},
       ""},
      {"the running version", platformsManifest("0.1.0", signature), {}, "", {}, ""},
      {"the running version with a v", platformsManifest("v0.1.0", signature), {}, "", {}, ""},
      {"a pre-release of the running version",
       platformsManifest("0.1.0-beta", signature),
       {},
       "",
       {},
       ""},
      {"an older version", platformsManifest("0.0.9", signature), {}, "", {}, ""},
      {"a newer patch", platformsManifest("0.1.1", signature), {}, "0.1.1", {}, ""},
      {"a newer minor with a v", platformsManifest("v0.2.0", signature), {}, "0.2.0", {}, ""},
      {"a newer pre-release", platformsManifest("0.2.0-rc.1", signature), {}, "0.2.0-rc.1", {}, ""},
      {"the installer-specific name only", bundleOnly, {}, "0.2.0", {}, ""},
      {"a flat manifest", flat, {}, "0.1.1", {}, ""},
      {"a missing target",
       windowsOnly,
       {},
       "",
       ErrorKind::MissingTarget,
       "no package for this platform (tried linux-x86_64, linux-x86_64-bin)"},
      {"a non-HTTPS package",
       plainHttp,
       {},
       "",
       ErrorKind::Manifest,
       "http://127.0.0.1:1/sevaro-0.2.0 is not HTTPS"},
      {"no manifest", std::nullopt, {}, "", ErrorKind::HttpStatus, "answered with status 404", 404},
      {"a server error", platformsManifest("0.2.0", signature),
       json{{"path", "/sevaro-updates/latest.json"}, {"status", 500}, {"times", 1}}, "",
       ErrorKind::HttpStatus, "answered with status 500", 500},
      {"not a manifest",
       json{{"version", "0.2.0"}, {"pub_date", "yesterday"}},
       {},
       "",
       ErrorKind::Manifest,
       "RFC 3339"},
  };
  ExecutableInstaller installer(program_);
  // One service serves all cases, so each check depends only on the files and injections set up
  // for that case.
  UpdateService service(config(), *client_, installer, loop_.poster());
  for (const auto& c : cases) {
    // Removed before each case so the no-manifest case really gets a 404.
    std::filesystem::remove(updates_ / "latest.json");
    if (c.manifest) publishManifest(*c.manifest);
    // Injections use times 1, so they change only this case's single manifest request.
    if (c.injection) inject(*c.injection);
    CheckResult result = check(service);
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().kind, *c.error) << c.name << ": " << result.error().message;
      EXPECT_NE(result.error().message.find(c.message), std::string::npos)
          << c.name << ": " << result.error().message;
      EXPECT_EQ(result.error().status, c.status) << c.name;
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      if (std::string(c.version).empty()) {
        EXPECT_FALSE(result->has_value()) << c.name;
      } else {
        ASSERT_TRUE(result->has_value()) << c.name;
        EXPECT_EQ((*result)->version, c.version) << c.name;
        EXPECT_EQ((*result)->currentVersion, "0.1.0") << c.name;
        // The record keeps the manifest exactly as published, not just the fields the service
        // reads.
        EXPECT_EQ((*result)->rawJson, *c.manifest) << c.name;
      }
    }
  }
}

TEST_F(UpdaterServiceTest, TheRecordCarriesTheNotesDateAndAFreshHandle) {
  publishManifest(platformsManifest("0.2.0", publishPackage("sevaro-0.2.0",
                                                            "\x7f"
                                                            "ELF",
                                                            *ours_)));
  ExecutableInstaller installer(program_);
  UpdateService service(config(), *client_, installer, loop_.poster());
  CheckResult first = check(service);
  // Two checks of the same manifest make two records, so their handles must differ.
  CheckResult second = check(service);
  ASSERT_TRUE(first && *first && second && *second);
  EXPECT_EQ((*first)->body, "修复若干问题");
  EXPECT_EQ((*first)->date, "2024-05-01T08:30:00Z");
  EXPECT_NE((*first)->rid, (*second)->rid);

  // A flat manifest without notes or pub_date; the check accepts it even though the signature is
  // not a real one.
  publishManifest({{"version", "0.2.0"}, {"url", url("sevaro-0.2.0")}, {"signature", "c2ln"}});
  CheckResult bare = check(service);
  ASSERT_TRUE(bare && *bare);
  // Missing notes and date become empty optionals rather than empty strings.
  EXPECT_FALSE((*bare)->body);
  EXPECT_FALSE((*bare)->date);
}

TEST_F(UpdaterServiceTest, ConfigurationErrorsStopTheCheckBeforeAnyRequest) {
  auto noEndpoint = config();
  noEndpoint.endpoints.clear();
  auto plainEndpoint = config();
  // The first endpoint is HTTPS, but one plain HTTP endpoint is enough to reject the whole
  // configuration.
  plainEndpoint.endpoints = {url("latest.json"), "http://127.0.0.1:1/latest.json"};
  auto noKey = config();
  noKey.publicKey.clear();
  auto badKey = config();
  // Looks like a key file with its comment line, but the key line is not usable.
  badKey.publicKey = toBase64("untrusted comment: not a key\nAAAA\n");
  auto badVersion = config();
  // A version with only two parts is refused as the running version.
  badVersion.currentVersion = "0.1";
  struct Case {
    const char* name = "";
    UpdateConfig config;
    ErrorKind kind = ErrorKind::Configuration;
    const char* message = "";
  } cases[] = {
      {"no endpoint", noEndpoint, ErrorKind::Configuration, "no update endpoint is configured"},
      {"a plain HTTP endpoint", plainEndpoint, ErrorKind::Configuration,
       "http://127.0.0.1:1/latest.json is not HTTPS"},
      {"a build without a key", noKey, ErrorKind::NoUpdateKey, "has no update public key"},
      {"an unusable key", badKey, ErrorKind::Configuration, "the update public key is not usable"},
      {"a bad running version", badVersion, ErrorKind::Configuration, "the running version"},
  };
  ExecutableInstaller installer(program_);
  for (const auto& c : cases) {
    // A new service for each case, since the configuration is fixed when the service is made.
    UpdateService service(c.config, *client_, installer, loop_.poster());
    CheckResult result = check(service);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind, c.kind) << c.name;
    EXPECT_NE(result.error().message.find(c.message), std::string::npos)
        << c.name << ": " << result.error().message;
  }
}

TEST_F(UpdaterServiceTest, EndpointsAreTriedInOrderUntilOneGivesAManifest) {
  publishManifest(platformsManifest("0.2.0", publishPackage("sevaro-0.2.0",
                                                            "\x7f"
                                                            "ELF",
                                                            *ours_)));
  // Not valid JSON, so this endpoint answers but gives no manifest.
  writeFile(updates_ / "broken.json", "{");
  ExecutableInstaller installer(program_);

  auto fallsThrough = config();
  // A 404, a JSON parse failure and a percent-encoded template path come first; the check still
  // succeeds, so failing endpoints only move the search on.
  fallsThrough.endpoints = {url("missing.json"), url("broken.json"),
                            url("%7B%7Btarget%7D%7D/../latest.json"), url("latest.json")};
  UpdateService service(fallsThrough, *client_, installer, loop_.poster());
  CheckResult found = check(service);
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_TRUE(found->has_value());

  auto allFail = config();
  allFail.endpoints = {url("broken.json"), url("missing.json")};
  UpdateService failing(allFail, *client_, installer, loop_.poster());
  CheckResult last = check(failing);
  ASSERT_FALSE(last);
  // The first endpoint fails to parse and the second gives a 404; the reported kind is HttpStatus,
  // the error from the last endpoint tried.
  EXPECT_EQ(last.error().kind, ErrorKind::HttpStatus) << "the last error is reported";

  auto unreachable = config();
  // Nothing answers on port 1 of the loopback address, so the failure is in the transport, not an
  // HTTP status.
  unreachable.endpoints = {"https://127.0.0.1:1/latest.json"};
  UpdateService offline(unreachable, *client_, installer, loop_.poster());
  CheckResult down = check(offline);
  ASSERT_FALSE(down);
  EXPECT_EQ(down.error().kind, ErrorKind::Transport) << down.error().message;
}

TEST_F(UpdaterServiceTest, OnlyAPackageSignedByOurKeyReplacesTheProgram) {
  // The 300000 padding bytes give a package large enough to compare byte for byte after the
  // install.
  const std::string package =
      "\x7f"
      "ELF version 0.2.0 " +
      std::string(300000, 'p');
  const std::string good = publishPackage("sevaro-0.2.0", package, *ours_);
  // Same bytes, signed in minisign's legacy format; the case list expects it to install.
  const std::string legacy = publishPackage("legacy", package, *ours_, /*legacy=*/true);
  const std::string wrongKey = publishPackage("wrong-key", package, *theirs_);
  std::string tamperedBytes = package;
  // The bit is flipped after signing: the signature covers the original bytes while the served
  // file holds the changed ones.
  tamperedBytes[100] ^= 0x20;
  const std::string tamperedSignature = publishPackage("tampered", package, *ours_);
  writeFile(updates_ / "tampered", tamperedBytes);
  std::string commentText = *minisign::decodeBase64(publishPackage("comment", package, *ours_));
  // Replaces the 20 characters of the timestamp in the trusted comment, so the package signature
  // still holds but the signature over the comment no longer does.
  commentText.replace(commentText.find("timestamp:1700000000"), 20, "timestamp:1800000000");
  const std::string tamperedComment = toBase64(commentText);
  // Correctly signed by our key, so the refusal must come from the package contents.
  const std::string zipSignature =
      publishPackage("windows.zip", testing::buildZip({{"setup.exe", "MZ setup"}}), *ours_);

  struct Case {
    const char* name = "";
    std::string file;
    std::string signature;
    std::uint64_t maxBytes = 0;
    std::optional<ErrorKind> error;
    const char* message = "";
    // Cases that fail before the transfer (bad Base64, a 404, an announced size over the limit)
    // report no Started event.
    bool downloads = false;  // whether Started is reported
  } cases[] = {
      {"a wrong key", "wrong-key", wrongKey, kMaxPackageBytes, ErrorKind::Signature,
       "signed with another key", true},
      {"tampered bytes", "tampered", tamperedSignature, kMaxPackageBytes, ErrorKind::Signature,
       "does not match the package", true},
      {"a tampered trusted comment", "comment", tamperedComment, kMaxPackageBytes,
       ErrorKind::Signature, "trusted comment does not match", true},
      {"a signature that is not Base64", "sevaro-0.2.0", "not base64!", kMaxPackageBytes,
       ErrorKind::Signature, "not valid Base64", false},
      {"an oversize download", "sevaro-0.2.0", good, package.size() - 1, ErrorKind::TooLarge,
       "more than the limit", false},
      {"a missing package", "gone", good, kMaxPackageBytes, ErrorKind::HttpStatus, "status 404",
       false},
      {"a Windows package", "windows.zip", zipSignature, kMaxPackageBytes, ErrorKind::Package,
       "Windows installer", true},
      {"a legacy signature", "legacy", legacy, kMaxPackageBytes, {}, "", true},
      {"a good package", "sevaro-0.2.0", good, kMaxPackageBytes, {}, "", true},
  };
  ExecutableInstaller installer(program_);
  for (const auto& c : cases) {
    // A successful case replaces the program, so it is reset before each case.
    writeFile(program_, kRunning);
    // The manifest's signature and file change per case while the version stays 0.2.0, so each
    // case's check finds an update.
    publishManifest(platformsManifest("0.2.0", c.signature, c.file));
    auto limited = config();
    limited.maxPackageBytes = c.maxBytes;
    UpdateService service(limited, *client_, installer, loop_.poster());
    CheckResult found = check(service);
    ASSERT_TRUE(found && *found) << c.name;
    std::vector<DownloadEvent> events;
    InstallResult result = install(service, (*found)->rid, &events);

    // Started counts only when it is the first event reported.
    const bool started = !events.empty() && std::holds_alternative<DownloadStarted>(events[0]);
    EXPECT_EQ(started, c.downloads) << c.name;
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().kind, *c.error) << c.name << ": " << result.error().message;
      EXPECT_NE(result.error().message.find(c.message), std::string::npos)
          << c.name << ": " << result.error().message;
      // Every failure leaves the program file exactly as it was.
      EXPECT_EQ(readFile(program_), kRunning) << c.name << ": the running copy must stay";
    } else {
      ASSERT_TRUE(result) << c.name << ": " << result.error().message;
      // On success the service reports that a new copy should be started, from the program's own
      // path.
      EXPECT_EQ(result->next, InstallOutcome::Next::StartNewCopy);
      EXPECT_EQ(result->executable, program_);
      EXPECT_EQ(readFile(program_), package) << c.name;
      // Started with the announced size, pieces adding up to it, then Finished.
      ASSERT_GE(events.size(), 3u);
      EXPECT_EQ(std::get<DownloadStarted>(events.front()).contentLength, package.size());
      std::uint64_t received = 0;
      // Events between the first and the last are all progress events; their chunk lengths must
      // add up to the announced size.
      for (std::size_t i = 1; i + 1 < events.size(); ++i) {
        received += std::get<DownloadProgress>(events[i]).chunkLength;
      }
      EXPECT_EQ(received, package.size());
      EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events.back()));
    }
  }
}

TEST_F(UpdaterServiceTest, AnUpdateIsInstalledOnceAndOneAtATime) {
  const std::string package =
      "\x7f"
      "ELF version 0.2.0";
  publishManifest(platformsManifest("0.2.0", publishPackage("sevaro-0.2.0", package, *ours_)));
  ExecutableInstaller installer(program_);
  UpdateService service(config(), *client_, installer, loop_.poster());
  CheckResult first = check(service);
  CheckResult second = check(service);
  CheckResult closed = check(service);
  ASSERT_TRUE(first && *first && second && *second && closed && *closed);

  // A closed handle is forgotten, so installing it fails with UnknownUpdate.
  service.close((*closed)->rid);
  InstallResult afterClose = install(service, (*closed)->rid);
  ASSERT_FALSE(afterClose);
  EXPECT_EQ(afterClose.error().kind, ErrorKind::UnknownUpdate);

  // While a slow download runs, a second installation is refused.
  inject({{"path", "/sevaro-updates/sevaro-0.2.0"}, {"delayMs", 1500}, {"times", 1}});
  std::optional<InstallResult> slow;
  service.downloadAndInstall((*first)->rid, nullptr,
                             [&](InstallResult result) { slow.emplace(std::move(result)); });
  // The second handle is refused with Busy while the first download runs, and this answer arrives
  // before the slow one.
  InstallResult busy = install(service, (*second)->rid);
  ASSERT_FALSE(busy);
  EXPECT_EQ(busy.error().kind, ErrorKind::Busy);
  ASSERT_TRUE(loop_.runUntil([&] { return slow.has_value(); }));
  EXPECT_TRUE(*slow) << slow->error().message;

  // A handle that installed is consumed; the second handle, refused earlier only for being busy,
  // still installs.
  InstallResult again = install(service, (*first)->rid);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, ErrorKind::UnknownUpdate) << "an update is consumed";
  EXPECT_TRUE(install(service, (*second)->rid));
}

TEST_F(UpdaterServiceTest, ShuttingDownCancelsADownloadWithoutTouchingTheProgram) {
  const std::string package =
      "\x7f"
      "ELF version 0.2.0";
  publishManifest(platformsManifest("0.2.0", publishPackage("sevaro-0.2.0", package, *ours_)));
  // The 3000 ms delay keeps the download running when the service goes out of scope.
  inject({{"path", "/sevaro-updates/sevaro-0.2.0"}, {"delayMs", 3000}, {"times", 1}});
  ExecutableInstaller installer(program_);
  bool called = false;
  {
    UpdateService service(config(), *client_, installer, loop_.poster());
    CheckResult found = check(service);
    ASSERT_TRUE(found && *found);
    service.downloadAndInstall((*found)->rid, nullptr, [&](InstallResult) { called = true; });
  }
  // With a zero timeout this runs only tasks already queued, then returns false once the queue is
  // empty.
  loop_.runUntil([] { return false; }, std::chrono::seconds(0));
  // Destroying the service does not deliver the result, so the callback, whose captures may be
  // gone, is never run.
  EXPECT_FALSE(called);
  EXPECT_EQ(readFile(program_), kRunning);
}

// A server that accepts the download and then says nothing: the user's cancel
// and the stall time each end it, and the program folder holds only the
// program afterwards.
TEST_F(UpdaterServiceTest, ASilentDownloadIsCancelledOrGivenUpLeavingNothingBehind) {
  const std::string package =
      "\x7f"
      "ELF version 0.2.0";
  publishManifest(platformsManifest("0.2.0", publishPackage("sevaro-0.2.0", package, *ours_)));
  struct Case {
    const char* name;
    bool userCancels;
    ErrorKind kind;
  } cases[] = {
      {"cancelled by the user", true, ErrorKind::Cancelled},
      {"stalled", false, ErrorKind::Stalled},
  };
  ExecutableInstaller installer(program_);
  for (const auto& c : cases) {
    // Every case delays the package for 5000 ms, so only a cancel or the stall time can end it
    // first.
    inject({{"path", "/sevaro-updates/sevaro-0.2.0"}, {"delayMs", 5000}, {"times", 1}});
    auto quickStall = config();
    // The user-cancel case uses a 60 s stall time so only the cancel ends it; the other uses 500
    // ms so the stall ends it well before the delay does.
    quickStall.stallTimeout = std::chrono::milliseconds(c.userCancels ? 60000 : 500);
    UpdateService service(quickStall, *client_, installer, loop_.poster());
    CheckResult found = check(service);
    ASSERT_TRUE(found && *found) << c.name;
    const std::uint64_t rid = (*found)->rid;
    std::optional<InstallResult> done;
    service.downloadAndInstall(rid, nullptr, [&](InstallResult r) { done.emplace(std::move(r)); });
    // Cancel only matches the handle whose download is running; rid + 1 is not one.
    EXPECT_FALSE(service.cancel(rid + 1)) << c.name << ": no download of another update";
    if (c.userCancels) {
      // Runs the loop for one second first, so the download is under way when the cancel arrives.
      loop_.runUntil([] { return false; }, std::chrono::seconds(1));
      EXPECT_TRUE(service.cancel(rid)) << c.name;
    }
    ASSERT_TRUE(loop_.runUntil([&] { return done.has_value(); })) << c.name;
    ASSERT_FALSE(*done) << c.name;
    EXPECT_EQ(done->error().kind, c.kind) << c.name << ": " << done->error().message;
    EXPECT_FALSE(service.cancel(rid)) << c.name << ": the download is over";
    EXPECT_EQ(readFile(program_), kRunning) << c.name;
    // Recursive listing: the program folder holds only the program, with no partial download left
    // beside it.
    EXPECT_EQ(testing::listFiles(program_.parent_path()), std::vector<std::string>{"sevaro"})
        << c.name;
  }
}

// What the service asks of its HTTPS client, seen through a fake.
class RecordingClient : public HttpsClient {
 public:
  std::vector<HttpsRequest> requests;
  std::expected<void, TransferError> get(const HttpsRequest& request, const HeadHandler& onHead,
                                         const BodyHandler&, std::stop_token) override {
    // Every request is kept so the test can read its URL and headers afterwards.
    requests.push_back(request);
    // Answers each request with status 204 and no length and never calls the body handler; the
    // service treats this as no update.
    onHead({204, std::nullopt});
    return {};
  }
};

TEST(UpdaterServiceRequests, SendTheHeadersAndTheExpandedEndpoint) {
  RecordingClient client;
  testing::Scratch scratch;
  ExecutableInstaller installer(scratch.path() / "sevaro");
  TestLoop loop;
  MinisignKey key(scratch.path() / "key");
  // {{target}} and {{arch}} appear plainly, and {{current_version}} percent-encoded; all three are
  // expanded before the request is sent.
  UpdateService service({{"https://h/{{target}}/{{arch}}/%7B%7Bcurrent_version%7D%7D.json"},
                         key.publicKeyBase64(),
                         "0.1.0",
                         kLinux},
                        client, installer, loop.poster());
  const CheckResult result =
      await<CheckResult>(loop, [&](CheckCallback done) { service.check(std::move(done)); });
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->has_value());
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].url, "https://h/linux/x86_64/0.1.0.json");
  EXPECT_EQ(client.requests[0].accept, "application/json");
  // The user agent carries the running version from the configuration.
  EXPECT_EQ(client.requests[0].userAgent, "sevaro-updater/0.1.0");
}

// Serves the manifest at once and the package in pieces `gap` apart, then
// either ends or goes quiet until its stop token is triggered.
class TricklingClient : public HttpsClient {
 public:
  std::string manifest;
  std::vector<std::string> pieces;
  std::chrono::milliseconds gap{0};
  bool quietAfterPieces = false;

  std::expected<void, TransferError> get(const HttpsRequest& request, const HeadHandler& onHead,
                                         const BodyHandler& onBody, std::stop_token stop) override {
    // Manifest requests are told apart by their Accept header; any other request is served as the
    // package.
    const bool isManifest = request.accept == kManifestMediaType;
    std::uint64_t size = 0;
    // The announced length is the sum of the pieces, for example 4 + 5 + 4 + 7 + 6 = 26 bytes for
    // the five pieces of the trickle test.
    for (const auto& piece : pieces) size += piece.size();
    // When the head handler declines, the transfer ends without an error and no body is sent.
    if (!onHead({200, isManifest ? manifest.size() : size})) return {};
    if (isManifest) {
      (void)onBody(testing::bytesOf(manifest));
      return {};
    }
    const TransferError cancelled{TransferFailure::Cancelled, "cancelled"};
    for (const auto& piece : pieces) {
      // The gap comes before each piece, the first one included; a stop during the wait ends the
      // transfer as cancelled.
      if (!waitFor(gap, stop)) return std::unexpected(cancelled);
      // A body handler that returns false ends the transfer quietly, with no error.
      if (!onBody(testing::bytesOf(piece))) return {};
    }
    // Silent for up to a minute; only a stop request ends this early, so a stalled transfer ends
    // only if the service requests a stop.
    if (quietAfterPieces && !waitFor(std::chrono::minutes(1), stop)) {
      return std::unexpected(cancelled);
    }
    return {};
  }

 private:
  // False when `stop` came first.
  static bool waitFor(std::chrono::milliseconds time, const std::stop_token& stop) {
    std::mutex mutex;
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    // The predicate is never true, so the wait ends only by timeout or by a stop request through
    // the stop_token overload; the local mutex exists only because the wait needs a lock.
    never.wait_for(lock, stop, time, [] { return false; });
    return !stop.stop_requested();
  }
};

class UpdaterServiceTrickle : public ::testing::Test {
 protected:
  // key_ uses scratch_'s path, which works because scratch_ is declared, and so built, before
  // key_.
  UpdaterServiceTrickle() : key_(scratch_.path() / "key") {}

  // Publishes a package of `pieces`, signed, and finds it as version 0.2.0.
  std::uint64_t publish(UpdateService& service, std::vector<std::string> pieces) {
    std::string package;
    // The signed file holds exactly the concatenated pieces, so the signature matches the bytes
    // the client streams.
    for (const auto& piece : pieces) package += piece;
    testing::writeFile(scratch_.path() / "package", package);
    client_.pieces = std::move(pieces);
    // The updates.test URL is never resolved: TricklingClient ignores URLs and answers by the
    // Accept header.
    client_.manifest = json{{"version", "0.2.0"},
                            {"url", "https://updates.test/sevaro-0.2.0"},
                            {"signature", toBase64(key_.sign(scratch_.path() / "package", "t"))}}
                           .dump();
    const CheckResult found =
        await<CheckResult>(loop_, [&](CheckCallback done) { service.check(std::move(done)); });
    EXPECT_TRUE(found && *found);
    // Returns 0 when nothing was found; the failed expectation above already marks the test.
    return found && *found ? (*found)->rid : 0;
  }
  UpdateConfig config(std::chrono::milliseconds stall) const {
    UpdateConfig config{
        {"https://updates.test/latest.json"}, key_.publicKeyBase64(), "0.1.0", kLinux};
    // Each test sets its own stall time, the longest silence the service allows during a download.
    config.stallTimeout = stall;
    return config;
  }

  Scratch scratch_;
  MinisignKey key_;
  TricklingClient client_;
  ::sevaro::testing::FakeInstaller installer_;
  TestLoop loop_;
};

// Slow is not stalled: only a gap longer than the stall time ends a download.
TEST_F(UpdaterServiceTrickle, OnlyAGapLongerThanTheStallTimeEndsTheDownload) {
  using std::chrono::milliseconds;
  const std::vector<std::string> pieces = {
      "\177ELF", " slow", " but", " steady", " 0.2.0"};
  struct Case {
    const char* name;
    milliseconds gap;
    bool quietAfterPieces;
    std::optional<ErrorKind> error;
  } cases[] = {
      {"pieces well within the stall time", milliseconds(60), false, std::nullopt},
      {"quiet after some pieces", milliseconds(0), true, ErrorKind::Stalled},
      {"a gap over the stall time", milliseconds(900), false, ErrorKind::Stalled},
  };
  for (const auto& c : cases) {
    client_.gap = c.gap;
    client_.quietAfterPieces = c.quietAfterPieces;
    // A new service per case, while the client, installer and loop are shared.
    UpdateService service(config(milliseconds(300)), client_, installer_, loop_.poster());
    const std::uint64_t rid = publish(service, pieces);
    std::vector<DownloadEvent> events;
    const InstallResult result = await<InstallResult>(loop_, [&](InstallCallback done) {
      service.downloadAndInstall(
          rid, [&](const DownloadEvent& event) { events.push_back(event); }, std::move(done));
    });
    if (c.error) {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error().kind, *c.error) << c.name << ": " << result.error().message;
      // The stall message names the configured 300 ms.
      EXPECT_NE(result.error().message.find("received nothing for 300 ms"), std::string::npos)
          << result.error().message;
      ASSERT_FALSE(events.empty()) << c.name;
      // The head arrives at once, so Started is reported even when the stall comes before any
      // piece.
      EXPECT_TRUE(std::holds_alternative<DownloadStarted>(events.front())) << c.name;
      // A stalled download never reports Finished.
      EXPECT_FALSE(std::holds_alternative<DownloadFinished>(events.back())) << c.name;
    } else {
      EXPECT_TRUE(result) << c.name << ": " << result.error().message;
    }
  }
  // Only the 60 ms case completes, so exactly one package reaches the fake installer.
  EXPECT_EQ(installer_.installedPackages().size(), 1u) << "only the steady download installs";
}

TEST_F(UpdaterServiceTrickle, CancellingADownloadThatReceivesEndsItAndInstallsNothing) {
  client_.gap = std::chrono::milliseconds(100);
  // A 30 s stall time, so only the cancel can end this download.
  UpdateService service(config(std::chrono::seconds(30)), client_, installer_, loop_.poster());
  // One hundred pieces at 100 ms each would take about ten seconds.
  const std::uint64_t rid = publish(service, std::vector<std::string>(100,
                                                                      "\x7f"
                                                                      "ELF piece"));
  std::uint64_t pieces = 0;
  std::optional<InstallResult> done;
  service.downloadAndInstall(
      rid,
      [&](const DownloadEvent& event) {
        if (std::holds_alternative<DownloadProgress>(event)) ++pieces;
      },
      [&](InstallResult result) { done.emplace(std::move(result)); });
  // Waits for three progress events, so the cancel hits a download that is receiving data.
  ASSERT_TRUE(loop_.runUntil([&] { return pieces >= 3; }));
  EXPECT_TRUE(service.cancel(rid));
  ASSERT_TRUE(loop_.runUntil([&] { return done.has_value(); }));
  ASSERT_FALSE(*done);
  EXPECT_EQ(done->error().kind, ErrorKind::Cancelled) << done->error().message;
  // Fewer than 100 pieces shows the cancel stopped the transfer early, not after it ended.
  EXPECT_LT(pieces, 100u);
  EXPECT_TRUE(installer_.installedPackages().empty());
}

}  // namespace
}  // namespace sevaro::updater
