/*
 * Exposes the update service as bridge operations. check and downloadAndInstall are registered as
 * async operations that reply from the service's callbacks; close and cancel answer at once.
 * Records and download events are turned into JSON for the page. Failures are logged with their
 * code through an optional hook and rejected with the error's rejection text.
 */
#include "updater/update_commands.h"

#include <cstdint>

#include "bridge/wire.h"

namespace sevaro::updater {

namespace {

using bridge::ArgType;
using bridge::Json;
using bridge::Reply;

// Handles are never 0, so an argument that is no handle finds no update.
std::uint64_t ridOf(const Json& args) {
  // A negative, fractional or non-numeric rid is not an unsigned number, so it becomes 0.
  const auto& rid = args["rid"];
  return rid.is_number_unsigned() ? rid.get<std::uint64_t>() : 0;
}

// Merges the lambdas below into one visitor for std::visit.
template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

Json toJson(const UpdateRecord& record) {
  // date and body are added only when present, so an absent one has no key at all rather than
  // null.
  Json json = {{"rid", record.rid},
               {"currentVersion", record.currentVersion},
               {"version", record.version},
               {"rawJson", record.rawJson},
               {"bundleType", record.bundleType}};
  if (record.date) json["date"] = *record.date;
  if (record.body) json["body"] = *record.body;
  return json;
}

Json toJson(const DownloadEvent& event) {
  return std::visit(
      Overloaded{
          [](const DownloadStarted& started) {
            // An unknown length is sent as null.
            const Json length = started.contentLength ? Json(*started.contentLength) : Json();
            return Json{{"event", "Started"}, {"data", {{"contentLength", length}}}};
          },
          [](const DownloadProgress& progress) {
            return Json{{"event", "Progress"}, {"data", {{"chunkLength", progress.chunkLength}}}};
          },
          [](const DownloadFinished&) {
            return Json{{"event", "Finished"}};
          },
      },
      event);
}

void UpdateCommands::reject(const bridge::Reply& reply, std::string_view operation,
                            const Error& error) const {
  // Logging is optional; the rejection is sent either way.
  if (hooks_.log) {
    hooks_.log(std::string(operation) + " failed [" + failureCode(error) + "]: " + error.message);
  }
  reply.send(std::unexpected(rejectionText(error)));
}

UpdateCommands::UpdateCommands(UpdateConfig config, HttpsClient& client, Installer& installer,
                               PostTask post, Hooks hooks)
    : hooks_(std::move(hooks)), service_(std::move(config), client, installer, std::move(post)) {}

std::expected<void, std::string> UpdateCommands::addOperations(bridge::Dispatcher& dispatcher) {
  auto check = [this](const Json&, const Reply& reply) {
    service_.check([this, reply](CheckResult result) {
      if (!result) return reject(reply, bridge::op::kUpdaterCheck, result.error());
      // A successful check with no update available replies null.
      reply.send(*result ? toJson(**result) : Json());
    });
  };
  auto downloadAndInstall = [this](const Json& args, const Reply& reply) {
    // Each event is forwarded as JSON to the optional progress hook.
    auto progress = [this](const DownloadEvent& event) {
      if (hooks_.progress) hooks_.progress(toJson(event));
    };
    service_.downloadAndInstall(ridOf(args), progress, [this, reply](InstallResult result) {
      constexpr auto operation = bridge::op::kUpdaterDownloadAndInstall;
      if (!result) return reject(reply, operation, result.error());
      // On success this process is ending: the answer is a formality the page
      // may never see.
      if (auto finished = hooks_.finish(*result); !finished) {
        return reject(reply, operation, {ErrorKind::NotStarted, finished.error()});
      }
      reply.send(nullptr);
    });
  };
  auto close = [this](Json& args) -> bridge::CallResult {
    service_.close(ridOf(args));
    return nullptr;
  };
  // True when a running download was stopped; its downloadAndInstall call
  // then rejects as cancelled.
  auto cancel = [this](Json& args) -> bridge::CallResult { return service_.cancel(ridOf(args)); };
  // close, cancel and downloadAndInstall require an integer rid; check takes no arguments.
  const bridge::ArgRule ridRule = {{"rid", ArgType::Integer}};
  // The synchronous operations are added first; if that fails, the async ones are never added.
  if (auto added = dispatcher.add({{bridge::op::kUpdaterClose, ridRule, close},
                                   {bridge::op::kUpdaterCancel, ridRule, cancel}});
      !added) {
    return added;
  }
  return dispatcher.addAsync({
      {bridge::op::kUpdaterCheck, {}, check},
      {bridge::op::kUpdaterDownloadAndInstall, ridRule, downloadAndInstall},
  });
}

}  // namespace sevaro::updater
