// The rules of the web view's page: which requests are served, where the page
// may go, who may call the bridge, what travels to the page, and the options
// object the runtime reads.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "bridge/dispatcher.h"
#include "bridge/json.h"
#include "bridge/page_scripts.h"
#include "platform/windows/webview2/environment_options.h"
#include "platform/windows/webview2/page_rules.h"
#include "platform/windows/webview2/text.h"

namespace sevaro::platform::windows::webview2 {
namespace {

// The app's origin as scheme and host, the form the helpers below compare against.
constexpr const char* kOrigin = "sevaro://app";

TEST(PageRules, OnlyTheAppOriginIsServedByPath) {
  const struct {
    const char* uri = nullptr;
    // nullopt means the request is not served from the assets.
    std::optional<std::string> path;
  } cases[] = {
      {"sevaro://app/", "/"},
      {"sevaro://app", "/"},
      {"sevaro://app?x=1", "/"},
      {"sevaro://app/index.html", "/index.html"},
      {"SEVARO://App/assets/app.js", "/assets/app.js"},
      {"sevaro://app/assets/app.js?v=2#top", "/assets/app.js"},
      {"sevaro://app/login#x", "/login"},
      {"sevaro://other/index.html", std::nullopt},
      {"sevaro://app.evil/index.html", std::nullopt},
      {"sevaro://user@app/index.html", std::nullopt},
      {"sevaro://app:8080/index.html", std::nullopt},
      {"https://app/index.html", std::nullopt},
      {"not a uri", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(assetPathOf(c.uri, kOrigin), c.path) << c.uri;
  EXPECT_EQ(resourceFilterOf(kOrigin), "sevaro://app/*");
}

// Only an origin outside http and https gets its scheme registered; a development server's page on
// http or a page on https gets none.
TEST(PageRules, TheAppSchemeIsRegisteredUnlessThePageIsOnTheWeb) {
  EXPECT_EQ(customSchemeOf("sevaro://app"), "sevaro");
  EXPECT_EQ(customSchemeOf("http://127.0.0.1:1420"), std::nullopt);
  EXPECT_EQ(customSchemeOf("https://example.com"), std::nullopt);
}

// Pages of the app origin and about:blank load whatever started them; an http or https page
// elsewhere goes to the system browser only when the user started it and is refused otherwise;
// every other scheme is refused; a new window never opens inside the app, not even for the app's
// own pages.
TEST(PageRules, ThePageStaysOnTheAppAndNoWindowOpens) {
  using enum NavigationVerdict;
  const struct {
    const char* uri;
    bool userInitiated;
    NavigationVerdict navigation;
    NavigationVerdict newWindow;
  } cases[] = {
      {"sevaro://app/", false, Allow, Refuse},
      {"sevaro://app/login", true, Allow, Refuse},
      {"about:blank", false, Allow, Refuse},
      {"https://example.com/help", true, OpenInBrowser, OpenInBrowser},
      {"http://example.com/", true, OpenInBrowser, OpenInBrowser},
      {"https://example.com/help", false, Refuse, Refuse},
      {"sevaro://other/", true, Refuse, Refuse},
      {"javascript:alert(1)", true, Refuse, Refuse},
      {"file:///C:/Windows/win.ini", true, Refuse, Refuse},
      {"mailto:someone@example.com", true, Refuse, Refuse},
      {"ms-settings:privacy", true, Refuse, Refuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(navigationVerdict(c.uri, kOrigin, c.userInitiated), c.navigation) << c.uri;
    EXPECT_EQ(newWindowVerdict(c.uri, c.userInitiated), c.newWindow) << c.uri;
  }
  // The development server's page is the app's origin there.
  EXPECT_EQ(navigationVerdict("http://127.0.0.1:1420/login", "http://127.0.0.1:1420", false),
            NavigationVerdict::Allow);
}

// A renderer that exited or stopped answering reloads whether or not a recreation happened before;
// a browser process exit recreates the first time and ends the app the second; other kinds are
// ignored.
TEST(PageRules, AFailedPageProcessReloadsALostBrowserIsMadeAnewOnce) {
  const struct {
    int kind;
    bool recreatedBefore;
    ProcessFailure response;
  } cases[] = {
      {kProcessFailedKindRenderProcessExited, false, ProcessFailure::Reload},
      {kProcessFailedKindRenderProcessUnresponsive, true, ProcessFailure::Reload},
      {kProcessFailedKindBrowserProcessExited, false, ProcessFailure::Recreate},
      {kProcessFailedKindBrowserProcessExited, true, ProcessFailure::EndApp},
      {3, false, ProcessFailure::Ignore},  // an iframe's renderer: the app has none
      {6, false, ProcessFailure::Ignore},  // a helper the runtime restarts itself
  };
  for (const auto& c : cases) {
    EXPECT_EQ(processFailureResponse(c.kind, c.recreatedBefore), c.response)
        << c.kind << " " << c.recreatedBefore;
  }
}

// A call reaches the operation only when both the message's source and the page's URI are on the
// app origin; a foreign frame in an app page, an app frame in a foreign page, another host and an
// empty source are all refused.
TEST(PageRules, OnlyTheAppOriginsMainFrameReachesTheOperations) {
  // The executor runs each task at once on the calling thread, so the reply is in answer by the
  // time handleMessage returns.
  bridge::Dispatcher dispatcher(kOrigin, [](const std::function<void()>& task) { task(); });
  ASSERT_TRUE(dispatcher.add(
      {{.name = "app.version", .args = {}, .answer = [](bridge::Json&) -> bridge::CallResult {
          return bridge::Json("1.0.0");
        }}}));
  const struct {
    const char* source;
    const char* pageUri;
    bool accepted;
  } cases[] = {
      {"sevaro://app/", "sevaro://app/", true},
      {"sevaro://app/login", "sevaro://app/login", true},
      {"https://evil.example/", "sevaro://app/", false},
      {"sevaro://app/", "https://evil.example/", false},
      {"sevaro://other/", "sevaro://other/", false},
      {"", "sevaro://app/", false},
  };
  for (const auto& c : cases) {
    std::string answer;
    dispatcher.handleMessage(callerOf(c.source, c.pageUri),
                             R"({"id":1,"op":"app.version","args":{}})",
                             [&](std::string& reply) { answer = reply; });
    const auto reply = bridge::Json::parse(answer);
    // A refused call still answers, with ok false, so the reply is parsed in every case.
    EXPECT_EQ(reply["ok"], c.accepted) << c.source << " in " << c.pageUri << ": " << answer;
  }
}

// callIdOf accepts JSON integers whose magnitude is at most 2^53 − 1 (9007199254740991) and
// refuses 2^53, 2^64 − 1, a string, a fraction, a missing id, a non-object and text that is not
// JSON; negative ids pass.
TEST(PageRules, ACallCarriesASafeIntegerId) {
  const struct {
    const char* message = nullptr;
    std::optional<std::int64_t> id;
  } cases[] = {
      {R"({"id":7,"op":"app.version","args":{}})", 7},
      {R"({"id":9007199254740991,"op":"x"})", 9007199254740991},
      {R"({"id":-3,"op":"x"})", -3},
      {R"({"id":9007199254740992,"op":"x"})", std::nullopt},
      {R"({"id":18446744073709551615,"op":"x"})", std::nullopt},
      {R"({"id":"7","op":"x"})", std::nullopt},
      {R"({"id":1.5,"op":"x"})", std::nullopt},
      {R"({"op":"x"})", std::nullopt},
      {R"([1,2])", std::nullopt},
      {"not json", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(callIdOf(c.message), c.id) << c.message;
}

// Each host message is one kind letter followed by JSON: 'r' wraps the id and the reply object,
// 'e' carries the event text unchanged.
TEST(PageRules, HostMessagesNameTheirKind) {
  const std::string reply = replyMessage(42, R"({"ok":true,"value":"t"})");
  ASSERT_EQ(reply.front(), 'r');
  const auto parsed = bridge::Json::parse(reply.substr(1));
  EXPECT_EQ(parsed["id"], 42);
  EXPECT_EQ(parsed["reply"]["value"], "t");

  const std::string event = eventMessage(R"({"event":"window:resized","payload":null})");
  EXPECT_EQ(event, R"(e{"event":"window:resized","payload":null})");
}

// headerBlock joins "Name: value" lines with CRLF in the order given and adds no trailing CRLF.
TEST(PageRules, ResponseHeadersAreLinesOfNameAndValue) {
  assets::AssetResponse response;
  response.headers = {{"Content-Type", "text/html"},
                      {"Content-Security-Policy", "default-src 'self'"}};
  EXPECT_EQ(headerBlock(response),
            "Content-Type: text/html\r\nContent-Security-Policy: default-src 'self'");
  EXPECT_EQ(reasonPhrase(200), "OK");
  EXPECT_EQ(reasonPhrase(404), "Not Found");
}

// A packaged page gets the bridge, the drag region script and a script whose @APP_ORIGIN@
// placeholder is replaced by the origin as a quoted string.
TEST(PageRules, DocumentScriptsComeInOrderWithTheOriginFilledIn) {
  app::PageConfig packaged{"sevaro://app/", "sevaro://app", ""};
  const auto scripts = documentScripts(packaged);
  ASSERT_EQ(scripts.size(), 3u);
  EXPECT_EQ(scripts[0], bridge::kPageBridgeScript);
  EXPECT_EQ(scripts[1], bridge::kDragRegionScript);
  EXPECT_NE(scripts[2].find(R"(const appOrigin = "sevaro://app";)"), std::string::npos);
  EXPECT_EQ(scripts[2].find("@APP_ORIGIN@"), std::string::npos);

  app::PageConfig development{"http://127.0.0.1:1420/", "http://127.0.0.1:1420",
                              "default-src 'self' \"x\"\u2028"};
  const auto devScripts = documentScripts(development);
  ASSERT_EQ(devScripts.size(), 4u);
  EXPECT_NE(devScripts[0].find(R"(const policy = "default-src 'self' \"x\"\u2028";)"),
            std::string::npos)
      << devScripts[0];
  EXPECT_EQ(devScripts[1], bridge::kPageBridgeScript);
}

TEST(EnvironmentOptions, GiveTheRuntimeTheVersionLanguageArgumentsAndAppScheme) {
  auto options =
      makeEnvironmentOptions({.targetVersion = L"120.0.2210.91",
                              .language = L"zh-CN",
                              .browserArguments = L"--ignore-certificate-errors-spki-list=x",
                              .customScheme = L"sevaro",
                              .allowedOrigins = {L"sevaro://app"}});
  // Calls the given string getter through a member pointer and takes the returned LPWSTR with
  // takeString.
  auto readString = [](auto* object,
                       HRESULT (STDMETHODCALLTYPE ICoreWebView2EnvironmentOptions::*get)(LPWSTR*)) {
    LPWSTR raw = nullptr;
    EXPECT_EQ((object->*get)(&raw), S_OK);
    return takeString(raw);
  };
  EXPECT_EQ(readString(options.get(),
                       &ICoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion),
            "120.0.2210.91");
  EXPECT_EQ(readString(options.get(), &ICoreWebView2EnvironmentOptions::get_Language), "zh-CN");
  EXPECT_EQ(
      readString(options.get(), &ICoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments),
      "--ignore-certificate-errors-spki-list=x");

  // The scheme registrations are reached through a query for the fourth options interface.
  auto schemes = options.query<ICoreWebView2EnvironmentOptions4>();
  ASSERT_TRUE(schemes);
  UINT32 count = 0;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  // The array comes back in task memory holding one registration; the test adopts that entry's
  // reference and then frees only the array.
  ASSERT_EQ(schemes->GetCustomSchemeRegistrations(&count, &registrations), S_OK);
  ASSERT_EQ(count, 1u);
  auto registration = ComPtr<ICoreWebView2CustomSchemeRegistration>::adopt(registrations[0]);
  CoTaskMemFree(static_cast<void*>(registrations));
  LPWSTR name = nullptr;
  ASSERT_EQ(registration->get_SchemeName(&name), S_OK);
  EXPECT_EQ(takeString(name), "sevaro");
  BOOL secure = FALSE;
  BOOL authority = FALSE;
  EXPECT_EQ(registration->get_TreatAsSecure(&secure), S_OK);
  EXPECT_EQ(registration->get_HasAuthorityComponent(&authority), S_OK);
  EXPECT_TRUE(secure);
  EXPECT_TRUE(authority);
  // The page's own module scripts carry an Origin header: without its origin
  // listed here the runtime refuses them.
  UINT32 allowed = 0;
  LPWSTR* origins = nullptr;
  ASSERT_EQ(registration->GetAllowedOrigins(&allowed, &origins), S_OK);
  ASSERT_EQ(allowed, 1u);
  EXPECT_EQ(takeString(origins[0]), "sevaro://app");
  CoTaskMemFree(static_cast<void*>(origins));

  // Our reference and the runtime's are the only ones left.
  EXPECT_EQ(registration->AddRef(), 3u);
  EXPECT_EQ(registration->Release(), 2u);
  // Two references remain here as well: one held by options and one added by the query into
  // schemes.
  EXPECT_EQ(schemes->AddRef(), 3u);
  EXPECT_EQ(schemes->Release(), 2u);
}

// settingsForPage derives the scheme and its allowed origins from the app origin and passes the
// target version through unchanged.
TEST(EnvironmentOptions, TheAppOriginMayRequestItsOwnSchemeAndAWebPageRegistersNone) {
  const struct {
    const char* appOrigin;
    std::optional<std::wstring> scheme;
    std::vector<std::wstring> allowed;
  } cases[] = {{"sevaro://app", L"sevaro", {L"sevaro://app"}},
               {"http://127.0.0.1:1420", std::nullopt, {}}};
  for (const auto& c : cases) {
    const auto settings = settingsForPage(c.appOrigin, L"120.0.0.0");
    EXPECT_EQ(settings.customScheme, c.scheme) << c.appOrigin;
    EXPECT_EQ(settings.allowedOrigins, c.allowed) << c.appOrigin;
    EXPECT_EQ(settings.targetVersion, L"120.0.0.0");
  }
}

TEST(EnvironmentOptions, APageOnTheWebRegistersNoScheme) {
  auto options = makeEnvironmentOptions({.targetVersion = L"120.0.0.0",
                                         .language = L"zh-CN",
                                         .browserArguments = L"",
                                         .customScheme = std::nullopt,
                                         .allowedOrigins = {}});
  auto schemes = options.query<ICoreWebView2EnvironmentOptions4>();
  ASSERT_TRUE(schemes);
  // count is preset to a non-zero value so the check below proves the call overwrites it with 0
  // and hands back a null array.
  UINT32 count = 5;
  ICoreWebView2CustomSchemeRegistration** registrations = nullptr;
  ASSERT_EQ(schemes->GetCustomSchemeRegistrations(&count, &registrations), S_OK);
  EXPECT_EQ(count, 0u);
  EXPECT_EQ(registrations, nullptr);
}

}  // namespace
}  // namespace sevaro::platform::windows::webview2
