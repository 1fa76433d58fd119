/*
 * Builds one WebKit web context, with its settings and user content manager, for the app's web
 * views, and answers the two kinds of traffic those views produce. The constructor sets up the
 * data folders, registers the app scheme, installs the scripts through addScripts and connects the
 * handlers. createView then makes views that share all three objects. Requests on the app scheme
 * reach onSchemeRequest, which asks the page host for the asset and streams it back. Bridge
 * messages reach onScriptMessage, which passes them with caller details to the host and answers
 * through a shared reply holder.
 */
#include "platform/linux/gtk/web_content.h"

#include <array>
#include <iostream>
#include <memory>

#include "app/context.h"
#include "app/identity.h"
#include "bridge/page_scripts.h"
#include "build_config.h"
#include "credential/secure_bytes.h"
#include "platform/linux/gtk/dev_trust.h"

namespace sevaro::platform::linux_os::gtk {

// Before it is injected into the bridge world, bridge::withAppOrigin fills the app origin into
// this source.
extern const std::string_view kBridgeWorldScript;

namespace {

// Must match the ::sevaro detail in the signal name that the constructor connects, or no bridge
// message reaches onScriptMessage.
constexpr const char* kMessageHandler = "sevaro";
// WebKit reads this list up to the nullptr, so the nullptr must stay last.
constexpr std::array<const char*, 2> kPreferredLanguages{"zh-CN", nullptr};

// Measured under Xvfb: without acceleration the web process needs far less memory
// and the page loads as fast; the UI draws nothing that needs a GPU.
constexpr auto kAccelerationPolicy = WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER;

// `world` nullptr is the page's own world.
void addUserScript(WebKitUserContentManager* manager, const std::string& source, const char* world,
                   const char* const* allowList) {
  // Top frame only, so subframes of the page never receive the bridge scripts.
  constexpr auto frames = WEBKIT_USER_CONTENT_INJECT_TOP_FRAME;
  // Injected at document start, so these scripts run before any of the page's own scripts.
  constexpr auto time = WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START;
  // A named world keeps the script apart from the page's globals, and allowList limits it to URLs
  // that match its patterns.
  auto* script = world ? webkit_user_script_new_for_world(source.c_str(), frames, time, world,
                                                          allowList, nullptr)
                       : webkit_user_script_new(source.c_str(), frames, time, allowList, nullptr);
  webkit_user_content_manager_add_script(manager, script);
  // The manager keeps its own reference after add_script, so the local one is dropped here.
  webkit_user_script_unref(script);
}

// Only the app's own host is served; any other host of the scheme is another origin.
bool isAppHost(const char* uri) { return bridge::originOf(uri ? uri : "") == app::kAppOrigin; }

// Fails the scheme request as not found, with `message` as the error text seen by the load.
void finishWithError(WebKitURISchemeRequest* request, const std::string& message) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, message.c_str());
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

// Reads a string property of a script value; empty when absent or not a string.
std::string stringProperty(JSCValue* object, const char* name) {
  glib::GObjectPtr<JSCValue> value(jsc_value_object_get_property(object, name));
  if (!value || !jsc_value_is_string(value.get())) return {};
  glib::GCharPtr text(jsc_value_to_string(value.get()));
  std::string result = text.get();
  // The GLib copy is wiped once the text is in result, so only the returned string is left;
  // onScriptMessage wipes the call string after the host has used it.
  credential::secureZero(text.get(), result.size());
  return result;
}

}  // namespace

// Each step after the reset of context_ configures that context, so context_ must be created
// first. addScripts runs before the message handler is registered.
WebContent::WebContent(const app::PageConfig& page, app::PageHost& host, Hooks hooks)
    : page_(page), host_(host), hooks_(std::move(hooks)) {
  // The std::string copies provide the null-terminated text that the C calls below take through
  // c_str().
  const std::string identifier(app::kIdentifier);
  const std::string scheme(app::kAppScheme);
  // Website data and cache go under per-app folders in the user's XDG data and cache directories,
  // so web storage persists across runs.
  glib::GCharPtr dataDir(g_build_filename(g_get_user_data_dir(), identifier.c_str(), nullptr));
  glib::GCharPtr cacheDir(g_build_filename(g_get_user_cache_dir(), identifier.c_str(), nullptr));
  glib::GObjectPtr<WebKitWebsiteDataManager> data(webkit_website_data_manager_new(
      "base-data-directory", dataDir.get(), "base-cache-directory", cacheDir.get(), nullptr));
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));

  webkit_web_context_set_preferred_languages(context_.get(), kPreferredLanguages.data());
  // One page from memory: no back-forward or resource cache is worth its memory.
  webkit_web_context_set_cache_model(context_.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);

  // The handler gets this object as data with no destroy notify, so the WebContent must outlive
  // any request that the context dispatches.
  webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), onSchemeRequest, this,
                                         nullptr);
  auto* security = webkit_web_context_get_security_manager(context_.get());
  // The scheme counts as secure for secure-context checks, and CORS is enabled for it, so fetches
  // to and from it follow CORS rules.
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());

  // The dev trust certificate is installed only when the build supplies a PEM.
  if (!build::kDevTrustCertPem.empty()) {
    trustServiceCertificate(context_.get(), build::kDevTrustCertPem, build::kServiceHost);
  }
  // Only test-automation builds accept WebDriver. Their sessions get the app's name and version,
  // and their views come from the hooks.
  if (build::kTestAutomation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(onAutomationStarted), this);
  }

  settings_.reset(webkit_settings_new());
  webkit_settings_set_hardware_acceleration_policy(settings_.get(), kAccelerationPolicy);
  webkit_settings_set_enable_developer_extras(settings_.get(), FALSE);
  // Script cannot open new windows on its own.
  webkit_settings_set_javascript_can_open_windows_automatically(settings_.get(), FALSE);
  // The window's size is the host's business (apply_window_layout), never the page's.
  webkit_settings_set_enable_fullscreen(settings_.get(), FALSE);

  userContent_.reset(webkit_user_content_manager_new());
  addScripts();
  // The ::sevaro detail selects only the messages sent to kMessageHandler.
  g_signal_connect(userContent_.get(), "script-message-with-reply-received::sevaro",
                   G_CALLBACK(onScriptMessage), this);
  // The handler is registered in kBridgeWorld, so only scripts in that world can post to it, not
  // the page's own scripts.
  webkit_user_content_manager_register_script_message_handler_with_reply(
      userContent_.get(), kMessageHandler, kBridgeWorld);
}

// Disconnects the handlers that carry this object as data, so no later signal on the content
// manager or the context reaches a destroyed WebContent.
WebContent::~WebContent() {
  g_signal_handlers_disconnect_by_data(userContent_.get(), this);
  g_signal_handlers_disconnect_by_data(context_.get(), this);
}

void WebContent::addScripts() {
  // WebKit's URL patterns name no port; the bridge itself checks the whole origin.
  const auto hostEnd = page_.appOrigin.find(':', page_.appOrigin.find("://") + 3);
  const std::string pattern = page_.appOrigin.substr(0, hostEnd) + "/*";
  const std::array<const char*, 2> allowList{pattern.c_str(), nullptr};
  // The policy script is added only when a policy is configured.
  if (!page_.injectedPolicy.empty()) {
    addUserScript(userContent_.get(), bridge::policyScript(page_.injectedPolicy), nullptr,
                  allowList.data());
  }
  // These two scripts run in the page's own world (nullptr).
  addUserScript(userContent_.get(), std::string(bridge::kPageBridgeScript), nullptr,
                allowList.data());
  addUserScript(userContent_.get(), std::string(bridge::kDragRegionScript), nullptr,
                allowList.data());
  // The transport script runs in the isolated kBridgeWorld with the app origin filled in.
  addUserScript(userContent_.get(), bridge::withAppOrigin(kBridgeWorldScript, page_.appOrigin),
                kBridgeWorld, allowList.data());
}

// Every view shares the one context, content manager and settings, so each view has the scheme,
// the scripts and the bridge handler.
WebKitWebView* WebContent::createView(bool controlledByAutomation) const {
  return WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                      "user-content-manager", userContent_.get(), "settings",
                                      settings_.get(), "is-controlled-by-automation",
                                      controlledByAutomation ? TRUE : FALSE, nullptr));
}

// Runs for each request on the app scheme. A request for another host fails before the page host
// sees it. Otherwise the asset's body becomes the response stream, with its status, MIME type and
// headers.
void WebContent::onSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
  auto* self = static_cast<WebContent*>(data);
  if (!isAppHost(webkit_uri_scheme_request_get_uri(request))) {
    finishWithError(request, "no such host");
    return;
  }
  auto response = self->host_.serveAsset(webkit_uri_scheme_request_get_path(request));
  if (!response) {
    // The error is logged as well as returned to the load, so failed asset loads show on standard
    // error.
    std::cerr << "sevaro: " << response.error() << '\n';
    finishWithError(request, response.error());
    return;
  }
  // The size is read before the body is moved out on the next line.
  const gsize size = response->body.size();
  // The body moves to the heap so the GBytes can point into it without a copy. The free func
  // deletes the string when the last reference to the bytes goes, which may be after this function
  // returns.
  auto* body = new std::string(std::move(response->body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer text) { delete static_cast<std::string*>(text); }, body);
  glib::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
  // The memory stream holds its own reference to the bytes, so this one is dropped.
  g_bytes_unref(bytes);

  glib::GObjectPtr<WebKitURISchemeResponse> answer(
      webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(size)));
  // A nullptr reason phrase lets WebKit use the standard phrase for the status.
  webkit_uri_scheme_response_set_status(answer.get(), response->status, nullptr);
  // The load needs the MIME type set here, and fetch() sees only the header.
  webkit_uri_scheme_response_set_content_type(answer.get(), response->contentType.c_str());
  // Every header from the host's response is passed on as given, so duplicate names are appended,
  // not merged.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response->headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(answer.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, answer.get());
}

// Always returns TRUE, telling WebKit this handler answers the message. Every path answers through
// respond, either here or later when the host calls it.
gboolean WebContent::onScriptMessage(WebKitUserContentManager*, JSCValue* message,
                                     WebKitScriptMessageReply* reply, gpointer data) {
  auto* self = static_cast<WebContent*>(data);
  // Kept until the host answers, which may be after this returns.
  struct PendingReply {
    glib::Owned<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply;
    glib::GObjectPtr<JSCContext> context;
  };
  // Shared ownership lets copies of respond outlive this call. The reply and the JS context stay
  // alive as long as any copy of respond does.
  auto pending = std::make_shared<PendingReply>(
      PendingReply{.reply = decltype(PendingReply::reply)(webkit_script_message_reply_ref(reply)),
                   .context = glib::retain(jsc_value_get_context(message))});
  // Wraps the answer as a JS string in the message's own context, returns it to the page, and then
  // wipes the answer in place, which is why respond takes a mutable string.
  const bridge::Respond respond = [pending](std::string& answer) {
    const glib::GObjectPtr<JSCValue> value(
        jsc_value_new_string(pending->context.get(), answer.c_str()));
    webkit_script_message_reply_return_value(pending->reply.get(), value.get());
    credential::secureZero(answer);
  };
  // A message that is not an object gets an error reply at once and never reaches the host.
  if (!jsc_value_is_object(message)) {
    std::string answer = bridge::formatReply(std::unexpected(std::string("malformed bridge call")));
    respond(answer);
    return TRUE;
  }
  bridge::Caller caller;
  // The page URI comes from the hook, not from the message, so the host can compare it with what
  // the message claims.
  caller.pageUri = self->hooks_.currentPageUri();
  caller.origin = stringProperty(message, "origin");
  const glib::GObjectPtr<JSCValue> mainFrame(jsc_value_object_get_property(message, "mainFrame"));
  // mainFrame is true only when the property exists, is a boolean and is true. A missing property
  // or any other value counts as a subframe.
  caller.mainFrame =
      mainFrame && jsc_value_is_boolean(mainFrame.get()) && jsc_value_to_boolean(mainFrame.get());
  std::string call = stringProperty(message, "call");
  self->host_.handleBridgeMessage(caller, call, respond);
  // The host takes the call by reference, so this copy is wiped once the host returns.
  credential::secureZero(call);
  return TRUE;
}

// Names the app to the WebDriver session and sends the session's requests for new views to the
// hooks. data is the WebContent, passed on unchanged.
void WebContent::onAutomationStarted(WebKitWebContext*, WebKitAutomationSession* session,
                                     gpointer data) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, std::string(app::kProductName).c_str());
  webkit_application_info_set_version(info, app::kVersionMajor, app::kVersionMinor,
                                      app::kVersionPatch);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  g_signal_connect(session, "create-web-view", G_CALLBACK(onCreateAutomationView), data);
}

WebKitWebView* WebContent::onCreateAutomationView(WebKitAutomationSession*, gpointer data) {
  // The view comes from the main window's hook rather than straight from createView, so the window
  // owns and places it.
  return static_cast<WebContent*>(data)->hooks_.createAutomationView();
}

}  // namespace sevaro::platform::linux_os::gtk
