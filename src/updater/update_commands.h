#pragma once

#include <expected>
#include <functional>
#include <string>

#include "bridge/dispatcher.h"
#include "bridge/json.h"
#include "updater/update_service.h"

namespace sevaro::updater {

// The page's update operations: updater.check, updater.downloadAndInstall,
// updater.cancel and updater.close. The transfers run on the service's
// workers; every answer and every progress event reaches the page through the
// event loop. A failure reaches the page as rejectionText() (error.h) and the
// log with its full reason.
class UpdateCommands {
 public:
  struct Hooks {
    // Runs on the event loop with each download event as the page receives it:
    // {"event": "Started", "data": {"contentLength": n or null}},
    // {"event": "Progress", "data": {"chunkLength": n}} or {"event": "Finished"}.
    std::function<void(const bridge::Json& event)> progress;
    // Runs on the event loop once an update is in place: starts the new version
    // and ends this process, or says why it could not.
    std::function<std::expected<void, std::string>(const InstallOutcome& outcome)> finish;
    // Runs on the event loop with one line for the log about each failure or
    // cancel; may be empty.
    std::function<void(const std::string& line)> log;
  };

  // `client` and `installer` must outlive the commands; `post` must stay
  // callable for as long as they exist.
  UpdateCommands(UpdateConfig config, HttpsClient& client, Installer& installer, PostTask post,
                 Hooks hooks);

  std::expected<void, std::string> addOperations(bridge::Dispatcher& dispatcher);

 private:
  // Logs the failure and rejects the call with it.
  void reject(const bridge::Reply& reply, std::string_view operation, const Error& error) const;

  Hooks hooks_;
  UpdateService service_;  // last: its workers end before the hooks go
};

// The record the page receives from updater.check.
bridge::Json toJson(const UpdateRecord& record);
// A download event as the page receives it.
bridge::Json toJson(const DownloadEvent& event);

}  // namespace sevaro::updater
