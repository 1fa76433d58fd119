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
  const auto& rid = args["rid"];
  return rid.is_number_unsigned() ? rid.get<std::uint64_t>() : 0;
}

template <class... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

Json toJson(const UpdateRecord& record) {
  Json json = {{"rid", record.rid},
               {"currentVersion", record.currentVersion},
               {"version", record.version},
               {"rawJson", record.rawJson}};
  if (record.date) json["date"] = *record.date;
  if (record.body) json["body"] = *record.body;
  return json;
}

Json toJson(const DownloadEvent& event) {
  return std::visit(
      Overloaded{
          [](const DownloadStarted& started) {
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

UpdateCommands::UpdateCommands(UpdateConfig config, HttpsClient& client, Installer& installer,
                               PostTask post, Hooks hooks)
    : hooks_(std::move(hooks)), service_(std::move(config), client, installer, std::move(post)) {}

std::expected<void, std::string> UpdateCommands::addOperations(bridge::Dispatcher& dispatcher) {
  auto check = [this](const Json&, const Reply& reply) {
    service_.check([reply](CheckResult result) {
      if (!result) return reply.send(std::unexpected(result.error().message));
      reply.send(*result ? toJson(**result) : Json());
    });
  };
  auto downloadAndInstall = [this](const Json& args, const Reply& reply) {
    auto progress = [this](const DownloadEvent& event) {
      if (hooks_.progress) hooks_.progress(toJson(event));
    };
    service_.downloadAndInstall(ridOf(args), progress, [this, reply](InstallResult result) {
      if (!result) return reply.send(std::unexpected(result.error().message));
      // On success this process is ending: the answer is a formality the page
      // may never see.
      if (auto finished = hooks_.finish(*result); !finished) {
        return reply.send(std::unexpected(finished.error()));
      }
      reply.send(nullptr);
    });
  };
  auto close = [this](Json& args) -> bridge::CallResult {
    service_.close(ridOf(args));
    return nullptr;
  };
  const bridge::ArgRule ridRule = {{"rid", ArgType::Integer}};
  if (auto added = dispatcher.add({{bridge::op::kUpdaterClose, ridRule, close}}); !added) {
    return added;
  }
  return dispatcher.addAsync({
      {bridge::op::kUpdaterCheck, {}, check},
      {bridge::op::kUpdaterDownloadAndInstall, ridRule, downloadAndInstall},
  });
}

}  // namespace sevaro::updater
