/*
 * Registers four host commands on the dispatcher by name. Three pass the page's token to and from
 * the token store and wipe the plain-text copies they handle. The fourth passes the page's layout
 * numbers to applyWindowLayout through the window finder.
 */
#include "app/host_commands.h"

#include <optional>

#include "app/window_layout.h"

namespace sevaro::app {

namespace {

using bridge::CallResult;
using bridge::Json;

std::optional<double> optionalNumber(const Json& args, const char* name) {
  const auto it = args.find(name);
  // Absent and JSON null both mean no value, so the page may send null for an unset limit.
  if (it == args.end() || it->is_null()) return std::nullopt;
  return it->get<double>();
}

}  // namespace

std::expected<void, std::string> addHostCommands(bridge::Dispatcher& dispatcher,
                                                 credential::TokenStore& tokens,
                                                 WindowFinder& windows) {
  auto saveToken = [&tokens](Json& args) -> CallResult {
    // This is a reference into the arguments, so the wipe below clears the request's own string;
    // it is wiped whether or not the save succeeded.
    auto& token = args["token"].get_ref<std::string&>();
    auto saved = tokens.save(token);
    credential::secureZero(token);
    if (!saved) return std::unexpected(saved.error().message);
    return nullptr;
  };
  auto loadToken = [&tokens](Json&) -> CallResult {
    auto token = tokens.load();
    if (!token) return std::unexpected(token.error().message);
    // When no token is stored, the answer is JSON null rather than an error.
    if (!*token) return nullptr;
    Json result = **token;
    // The token is copied into the result first, and only then is the loaded string wiped.
    credential::secureZero(**token);
    return result;
  };
  auto clearToken = [&tokens](Json&) -> CallResult {
    if (auto cleared = tokens.clear(); !cleared) return std::unexpected(cleared.error().message);
    return nullptr;
  };
  auto applyLayout = [&windows](Json& args) -> CallResult {
    const LayoutRequest request{
        .width = args["width"].get<double>(),
        .height = args["height"].get<double>(),
        .minWidth = args["minWidth"].get<double>(),
        .minHeight = args["minHeight"].get<double>(),
        .maxWidth = optionalNumber(args, "maxWidth"),
        .maxHeight = optionalNumber(args, "maxHeight"),
    };
    if (auto applied = applyWindowLayout(windows, request); !applied) {
      return std::unexpected(applied.error());
    }
    return nullptr;
  };
  for (auto& [name, handler] : std::initializer_list<std::pair<std::string_view, bridge::Handler>>{
           {"save_token", saveToken},
           {"load_token", loadToken},
           {"clear_token", clearToken},
           {"apply_window_layout", applyLayout}}) {
    // Registration stops at the first failure; handlers added before it stay in the dispatcher.
    if (auto added = dispatcher.addHandler(name, handler); !added) return added;
  }
  return {};
}

}  // namespace sevaro::app
