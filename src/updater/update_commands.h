#pragma once

#include <expected>
#include <functional>
#include <string>

#include "bridge/dispatcher.h"
#include "bridge/json.h"
#include "updater/update_service.h"

namespace sevaro::updater {

// The page's update operations: updater.check, updater.downloadAndInstall and
// updater.close. The transfers run on the service's workers; every answer and
// every progress event reaches the page through the event loop.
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
  };

  // `client` and `installer` must outlive the commands; `post` must stay
  // callable for as long as they exist.
  UpdateCommands(UpdateConfig config, HttpsClient& client, Installer& installer, PostTask post,
                 Hooks hooks);

  std::expected<void, std::string> addOperations(bridge::Dispatcher& dispatcher);

 private:
  Hooks hooks_;
  UpdateService service_;  // last: its workers end before the hooks go
};

// The record the page receives from updater.check.
bridge::Json toJson(const UpdateRecord& record);
// A download event as the page receives it.
bridge::Json toJson(const DownloadEvent& event);

}  // namespace sevaro::updater
