#pragma once

// The rules of the web view's page, as pure functions: which requests are ours
// to serve, where the page may navigate, who may call the bridge, and the text
// forms of what travels between host and page.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform.h"
#include "assets/asset_server.h"
#include "bridge/dispatcher.h"

namespace sevaro::platform::windows::webview2 {

// The asset path ("/", "/assets/app.js") of a request to `appOrigin`, without
// query or fragment; nullopt for any other origin.
std::optional<std::string> assetPathOf(std::string_view uri, std::string_view appOrigin);

// The URL filter under which the web view hands us the requests to the app's origin.
std::string resourceFilterOf(std::string_view appOrigin);

// The scheme the web view must be told about, for an origin that is not http(s).
std::optional<std::string> customSchemeOf(std::string_view appOrigin);

enum class NavigationVerdict { Allow, Refuse, OpenInBrowser };

// The main frame stays on the app: its own origin (and about:blank) loads; a
// web link the user followed opens in the browser; everything else is refused.
NavigationVerdict navigationVerdict(std::string_view uri, std::string_view appOrigin,
                                    bool userInitiated);
// No new window is ever made: a web link the user opened goes to the browser.
NavigationVerdict newWindowVerdict(std::string_view uri, bool userInitiated);

enum class ProcessFailure { Reload, Recreate, EndApp, Ignore };

// What a failed process of the web view (a COREWEBVIEW2_PROCESS_FAILED_KIND)
// calls for: a page process that ended or hangs, loading the page again; the
// browser process, with which every web view went, making them anew, once
// (`recreatedBefore` false), and then ending the app; any other (an iframe's
// renderer, a helper the runtime restarts itself), nothing.
ProcessFailure processFailureResponse(int kind, bool recreatedBefore);

// The caller of a web message: the web view delivers the top-level document's
// messages only, from `source`, while the main frame shows `pageUri`.
bridge::Caller callerOf(std::string_view source, std::string_view pageUri);

// The id the page bridge gave a call; nullopt when the message is no call.
std::optional<std::int64_t> callIdOf(std::string_view message);

// Host-to-page messages: an answer to call `id`, and a host event.
std::string replyMessage(std::int64_t id, std::string_view reply);
std::string eventMessage(std::string_view event);

// The response headers in the web view's form, "Name: value" lines.
std::string headerBlock(const assets::AssetResponse& response);
std::string_view reasonPhrase(int status);

// The scripts run in every new document, in order: the development policy when
// the page comes from elsewhere, the page bridge, drag regions, the transport.
std::vector<std::string> documentScripts(const app::PageConfig& page);

}  // namespace sevaro::platform::windows::webview2
