/*
 * Implements the page rules as stateless functions of strings. They cover origin and path checks
 * for serving assets, navigation and new-window verdicts, the response to a failed web view
 * process, and reading the call id from a bridge message. They also frame host-to-page messages
 * and list the scripts injected into every document. Origins are compared with the exact string
 * bridge::originOf returns.
 */
#include "platform/windows/webview2/page_rules.h"

#include <cctype>

#include "bridge/json.h"
#include "bridge/page_scripts.h"
#include "platform/windows/webview2/webview2_interfaces.h"

namespace sevaro::platform::windows::webview2 {

extern const std::string_view kBridgeTransportScript;

namespace {

// Integers the page's numbers hold exactly (Number.isSafeInteger).
constexpr std::int64_t kMaxSafeInteger = (std::int64_t{1} << 53) - 1;

std::string schemeOf(std::string_view uri) {
  const auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  std::string scheme(uri.substr(0, colon));
  for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return scheme;
}

bool isWebLink(std::string_view uri) {
  const std::string scheme = schemeOf(uri);
  // A link counts as a web link only when it is http(s) and bridge::originOf finds an origin in
  // it.
  return (scheme == "https" || scheme == "http") && !bridge::originOf(uri).empty();
}

}  // namespace

std::optional<std::string> assetPathOf(std::string_view uri, std::string_view appOrigin) {
  // An empty appOrigin matches nothing, so no request is served.
  if (appOrigin.empty() || bridge::originOf(uri) != appOrigin) return std::nullopt;
  const auto authority = uri.find("://") + 3;
  const auto pathStart = uri.find_first_of("/?#", authority);
  if (pathStart == std::string_view::npos || uri[pathStart] != '/') return std::string("/");
  const auto pathEnd = uri.find_first_of("?#", pathStart);
  // When there is no query or fragment, pathEnd is npos, and substr then runs to the end of the
  // string.
  return std::string(uri.substr(pathStart, pathEnd - pathStart));
}

std::string resourceFilterOf(std::string_view appOrigin) { return std::string(appOrigin) + "/*"; }

std::optional<std::string> customSchemeOf(std::string_view appOrigin) {
  std::string scheme = schemeOf(appOrigin);
  if (scheme.empty() || scheme == "http" || scheme == "https") return std::nullopt;
  return scheme;
}

NavigationVerdict navigationVerdict(std::string_view uri, std::string_view appOrigin,
                                    bool userInitiated) {
  // about:blank is always allowed; the app's origin is allowed only when one is set.
  if (uri == "about:blank" || (!appOrigin.empty() && bridge::originOf(uri) == appOrigin)) {
    return NavigationVerdict::Allow;
  }
  // A web link goes to the browser only when the user started it; a script-driven one is refused.
  return isWebLink(uri) && userInitiated ? NavigationVerdict::OpenInBrowser
                                         : NavigationVerdict::Refuse;
}

NavigationVerdict newWindowVerdict(std::string_view uri, bool userInitiated) {
  return isWebLink(uri) && userInitiated ? NavigationVerdict::OpenInBrowser
                                         : NavigationVerdict::Refuse;
}

ProcessFailure processFailureResponse(int kind, bool recreatedBefore) {
  switch (kind) {
    case kProcessFailedKindRenderProcessExited:
    case kProcessFailedKindRenderProcessUnresponsive:
      return ProcessFailure::Reload;
    case kProcessFailedKindBrowserProcessExited:
      // The first loss of the browser process recreates the web views and a second ends the app;
      // the caller tracks recreatedBefore.
      return recreatedBefore ? ProcessFailure::EndApp : ProcessFailure::Recreate;
    default:
      return ProcessFailure::Ignore;
  }
}

bridge::Caller callerOf(std::string_view source, std::string_view pageUri) {
  return bridge::Caller{
      .pageUri = std::string(pageUri), .origin = bridge::originOf(source), .mainFrame = true};
}

std::optional<std::int64_t> callIdOf(std::string_view message) {
  // Parsed with exceptions off, so malformed text fails the object check instead of throwing.
  const auto call = bridge::Json::parse(message, nullptr, false);
  if (!call.is_object()) return std::nullopt;
  const auto id = call.find("id");
  // Only integer ids count: 1.5 or "7" means the message is no call.
  if (id == call.end() || !id->is_number_integer()) return std::nullopt;
  // Unsigned and signed values are read separately, so a large unsigned id is compared before any
  // conversion. Both are held to plus or minus (2^53 - 1): 9007199254740992 is refused.
  if (id->is_number_unsigned()) {
    const auto value = id->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(kMaxSafeInteger)) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  const auto value = id->get<std::int64_t>();
  if (value < -kMaxSafeInteger) return std::nullopt;
  return value;
}

std::string replyMessage(std::int64_t id, std::string_view reply) {
  // The reply is spliced in raw, so it must already be JSON; "r" marks replies and "e" marks
  // events. For example, id 7 with reply "true" gives r{"id":7,"reply":true}.
  return "r{\"id\":" + std::to_string(id) + ",\"reply\":" + std::string(reply) + "}";
}

std::string eventMessage(std::string_view event) { return "e" + std::string(event); }

std::string headerBlock(const assets::AssetResponse& response) {
  std::string block;
  for (const auto& [name, value] : response.headers) {
    // Lines are joined with CRLF, with none after the last one.
    if (!block.empty()) block += "\r\n";
    block.append(name).append(": ").append(value);
  }
  return block;
}

std::string_view reasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Any other status gets an empty phrase.
      return "";
  }
}

std::vector<std::string> documentScripts(const app::PageConfig& page) {
  std::vector<std::string> scripts;
  // The policy script comes first, and only when a policy is set; the transport comes last and
  // carries the app origin.
  if (!page.injectedPolicy.empty()) scripts.push_back(bridge::policyScript(page.injectedPolicy));
  scripts.emplace_back(bridge::kPageBridgeScript);
  scripts.emplace_back(bridge::kDragRegionScript);
  scripts.push_back(bridge::withAppOrigin(kBridgeTransportScript, page.appOrigin));
  return scripts;
}

}  // namespace sevaro::platform::windows::webview2
