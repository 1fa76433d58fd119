/*
 * Fakes for the updater's network and install steps. FakeHttpsClient answers only URLs registered
 * with serve, matched exactly, and passes each body to the caller's handlers in two halves after
 * the head. FakeInstaller keeps a byte copy of every package and always asks for a new copy to be
 * started from a fixed path. Each guards its table with its own mutex, so a test thread and the
 * updater's thread can use them at the same time.
 */
#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "updater/https_client.h"
#include "updater/installer.h"

namespace sevaro::testing {

// Answers GET requests from a table of addresses; any other address is a
// network failure.
class FakeHttpsClient : public updater::HttpsClient {
 public:
  struct Answer {
    int status = 200;
    std::string body;
  };

  // A later serve for the same URL replaces the earlier answer.
  void serve(const std::string& url, Answer answer) {
    const std::scoped_lock lock(mutex_);
    answers_[url] = std::move(answer);
  }

  std::expected<void, updater::TransferError> get(const updater::HttpsRequest& request,
                                                  const HeadHandler& onHead,
                                                  const BodyHandler& onBody,
                                                  std::stop_token) override {
    // The stop token is unnamed, so cancellation is never checked here.
    Answer answer;
    {
      const std::scoped_lock lock(mutex_);
      const auto found = answers_.find(request.url);
      if (found == answers_.end()) {
        return std::unexpected(updater::TransferError{updater::TransferFailure::Network,
                                                      "could not connect to " + request.url});
      }
      // Copied under the lock, so the handlers run without holding it.
      answer = found->second;
    }
    // A handler that returns false ends the transfer as a success with no more data; the first
    // body piece is treated the same way.
    if (!onHead({answer.status, answer.body.size()})) return {};
    // Two pieces, so that progress is reported more than once.
    const auto* data = reinterpret_cast<const std::byte*>(answer.body.data());
    // A 5-byte body gives pieces of 2 and 3 bytes; an empty body gives two empty pieces.
    const std::size_t half = answer.body.size() / 2;
    if (!onBody({data, half})) return {};
    (void)onBody({data + half, answer.body.size() - half});
    return {};
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Answer> answers_;
};

// Records what it was asked to install and says the program file was replaced.
class FakeInstaller : public updater::Installer {
 public:
  std::expected<updater::InstallOutcome, updater::Error> install(
      std::span<const std::byte> package) override {
    const std::scoped_lock lock(mutex_);
    // Each package is stored as a string holding the same bytes.
    installed.emplace_back(reinterpret_cast<const char*>(package.data()), package.size());
    return updater::InstallOutcome{updater::InstallOutcome::Next::StartNewCopy,
                                   "/opt/sevaro/sevaro"};
  }

  // Returns a copy, so the caller can read it while installs go on.
  std::vector<std::string> installedPackages() {
    const std::scoped_lock lock(mutex_);
    return installed;
  }

 private:
  std::mutex mutex_;
  std::vector<std::string> installed;
};

}  // namespace sevaro::testing
