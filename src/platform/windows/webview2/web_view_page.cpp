/*
 * Runs a WebView2 page inside a parent window through one shared State object, which every COM
 * callback reaches only through a weak pointer; callbacks that arrive after the page is destroyed
 * therefore do nothing. start() stores its inputs and calls begin(), which sets off an
 * asynchronous chain: the environment, then the controller and web view, then settings and event
 * subscriptions, then one script registration per document script. The last script completion
 * navigates to the start URL and reports success once through the ready callback. Any failure
 * along the chain goes through finish(), which closes the web view and reports the error. Incoming
 * events filter navigations, serve the app's scheme from host assets and carry bridge messages
 * between page and host.
 */
#include "platform/windows/webview2/web_view_page.h"

#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <iostream>
#include <utility>
#include <vector>

#include "platform/windows/text/wide_text.h"
#include "platform/windows/webview2/com.h"
#include "platform/windows/webview2/environment_options.h"
#include "platform/windows/webview2/page_rules.h"
#include "platform/windows/webview2/text.h"

namespace sevaro::platform::windows::webview2 {

namespace {

// Developer tools and the default context menu (reload, inspect) only in debug
// builds: in the app they would break its own navigation.
#ifdef NDEBUG
constexpr BOOL kDeveloperTools = FALSE;
#else
constexpr BOOL kDeveloperTools = TRUE;
#endif

using RemoveEvent = HRESULT (STDMETHODCALLTYPE ICoreWebView2::*)(EventRegistrationToken);

// Builds the error texts reported through Ready; for example, step "loading the page" with E_FAIL
// gives "WebView2: loading the page failed (0x80004005)".
std::string failure(std::string_view step, HRESULT result) {
  return "WebView2: " + std::string(step) + " failed (" + hresultMessage(result) + ")";
}

void openInBrowser(const std::string& uri) {
  const std::wstring target = text::toWideReplacing(uri);
  // Failure only means the link stays unopened, as when no browser is set.
  (void)ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

assets::AssetResponse plainResponse(int status, std::string text) {
  assets::AssetResponse response;
  response.status = status;
  response.contentType = "text/plain; charset=utf-8";
  response.headers = {{"Content-Type", response.contentType}};
  response.body = std::move(text);
  return response;
}

}  // namespace

// KF_FLAG_CREATE makes Windows create the local application data folder when it is missing. The
// identifier's own folder is only named here, not created.
std::expected<std::wstring, std::string> userDataFolder(std::string_view identifier) {
  PWSTR base = nullptr;
  const HRESULT result =
      SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &base);
  if (FAILED(result)) {
    // The shell hands back a buffer that must be freed even when the call fails, and CoTaskMemFree
    // accepts nullptr.
    CoTaskMemFree(base);
    return std::unexpected("the local application data folder is unknown (" +
                           hresultMessage(result) + ")");
  }
  std::wstring folder = std::wstring(base) + L"\\" + text::toWideReplacing(identifier);
  CoTaskMemFree(base);
  return folder;
}

// Owned by a shared_ptr in WebViewPage. Every COM handler holds only a weak pointer to it, so
// State can go away while the runtime still holds handlers.
struct WebViewPage::State : std::enable_shared_from_this<State> {
  State(HWND parentWindow, const app::PageConfig& pageConfig, app::PageHost& pageHost)
      : parent(parentWindow), page(pageConfig), host(pageHost) {}

  HWND parent;
  const app::PageConfig& page;
  app::PageHost& host;
  // Emptied by std::exchange in finish(), so it runs at most once for each start or restart.
  Ready ready;
  // What start() was given, to start again once if the browser process ends.
  InstalledRuntime runtime;
  std::wstring dataFolder;
  std::wstring browserArguments;
  // A copy of start()'s callback. It is put back into ready when the browser process is recreated
  // or lost again, so that outcome is reported as well.
  Ready readyAgain;
  bool restarted = false;
  ComPtr<ICoreWebView2Environment> environment;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> view;
  // Each subscribed event's remove method with its token, so close() can undo the subscriptions on
  // the same view.
  std::vector<std::pair<RemoveEvent, EventRegistrationToken>> registrations;
  std::optional<RECT> bounds;
  // Script completions still awaited; the completion that brings the count to zero starts
  // navigation.
  std::size_t scriptsPending = 0;
  // True once an outcome has been reported. It ends the start sequence and makes later finish()
  // calls do nothing.
  bool finished = false;

  // Wraps a member of State as a handler that does nothing once State is gone.
  template <class Interface, class... Args>
  ComPtr<Interface> handler(HRESULT (State::*member)(Args...)) {
    // The lambda captures a weak pointer rather than State, so a handler kept by the runtime does
    // not keep State alive. A call made after State is gone answers S_OK without doing anything.
    return makeHandler<Interface>([weak = weak_from_this(), member](Args... args) -> HRESULT {
      const auto self = weak.lock();
      return self ? ((*self).*member)(args...) : S_OK;
    });
  }

  // Only the first outcome counts. On an error the web view is closed before the callback runs, so
  // the callback never sees a half-built view.
  void finish(std::expected<void, std::string> outcome) {
    if (finished) return;
    finished = true;
    if (!outcome) close();
    if (auto callback = std::exchange(ready, nullptr)) callback(std::move(outcome));
  }

  // Removes the subscriptions while view is still held, then closes the controller and drops the
  // references from view down to environment. A second call finds nothing left to close.
  void close() {
    if (view) {
      for (const auto& [remove, token] : registrations) (void)(view.get()->*remove)(token);
    }
    registrations.clear();
    if (controller) (void)controller->Close();
    view.reset();
    controller.reset();
    environment.reset();
  }

  // Targets the found runtime's version in the environment options. A fixed-version runtime that
  // reports no version gets kMinimumRuntimeVersion instead.
  void begin() {
    auto settings =
        settingsForPage(page.appOrigin, runtime.version.empty()
                                            ? std::wstring(runtime_search::kMinimumRuntimeVersion)
                                            : runtime.version);
    settings.browserArguments = browserArguments;
    const auto options = makeEnvironmentOptions(std::move(settings));
    const auto completed =
        handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(&State::onEnvironment);
    // An error here, such as the client DLL failing to load, is reported at once. On success,
    // onEnvironment runs later on this thread.
    if (auto started = createEnvironment(runtime, dataFolder, options.get(), completed.get());
        !started) {
      finish(std::unexpected(started.error()));
    }
  }

  // Each completion handler returns S_OK whatever happens; failures travel through finish()
  // instead of going back to the runtime.
  HRESULT onEnvironment(HRESULT result, ICoreWebView2Environment* created) {
    if (FAILED(result) || !created) {
      finish(std::unexpected(failure("creating the environment", result)));
      return S_OK;
    }
    environment = ComPtr<ICoreWebView2Environment>::retain(created);
    const HRESULT started = environment->CreateCoreWebView2Controller(
        parent,
        handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(&State::onController)
            .get());
    // Only a failure to start the request is reported here; its completion arrives later in
    // onController.
    if (FAILED(started)) finish(std::unexpected(failure("creating the web view", started)));
    return S_OK;
  }

  HRESULT onController(HRESULT result, ICoreWebView2Controller* created) {
    if (FAILED(result) || !created) {
      finish(std::unexpected(failure("creating the web view", result)));
      return S_OK;
    }
    controller = ComPtr<ICoreWebView2Controller>::retain(created);
    if (const HRESULT got = controller->get_CoreWebView2(view.put()); FAILED(got) || !view) {
      finish(std::unexpected(failure("reaching the web view", got)));
      return S_OK;
    }
    if (auto configured = configure(); !configured) {
      finish(std::unexpected(configured.error()));
      return S_OK;
    }
    // Navigation waits until every script is in place for the first document.
    const auto scripts = documentScripts(page);
    // Set before the loop so that every completion counts down from the full number. For example,
    // three scripts give 3, and the third completion starts the navigation.
    scriptsPending = scripts.size();
    for (const auto& script : scripts) {
      const std::wstring source = text::toWideReplacing(script);
      const HRESULT added = view->AddScriptToExecuteOnDocumentCreated(
          source.c_str(), handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                              &State::onScriptAdded)
                              .get());
      // Once finish() has run, the completions of scripts added earlier stop at the finished check
      // in onScriptAdded.
      if (FAILED(added)) {
        finish(std::unexpected(failure("adding the page scripts", added)));
        return S_OK;
      }
    }
    return S_OK;
  }

  std::expected<void, std::string> configure() {
    ComPtr<ICoreWebView2Settings> settings;
    if (const HRESULT got = view->get_Settings(settings.put()); FAILED(got) || !settings) {
      return std::unexpected(failure("reading the settings", got));
    }
    // The initializer list makes all four calls before any result is checked, and the first
    // failure is the one reported.
    for (const HRESULT set : {settings->put_IsWebMessageEnabled(TRUE),
                              settings->put_AreDevToolsEnabled(kDeveloperTools),
                              settings->put_AreDefaultContextMenusEnabled(kDeveloperTools),
                              settings->put_IsStatusBarEnabled(FALSE)}) {
      if (FAILED(set)) return std::unexpected(failure("changing the settings", set));
    }

    struct Event {
      const char* name;
      HRESULT added;
      EventRegistrationToken token;
      RemoveEvent remove;
    };
    std::vector<Event> events;
    auto add = [&](const char* name, RemoveEvent remove, auto&& subscribe) {
      Event event{name, E_FAIL, {}, remove};
      event.added = subscribe(&event.token);
      events.push_back(event);
    };
    add("NavigationStarting", &ICoreWebView2::remove_NavigationStarting,
        [&](EventRegistrationToken* token) {
          return view->add_NavigationStarting(
              handler<ICoreWebView2NavigationStartingEventHandler>(&State::onNavigationStarting)
                  .get(),
              token);
        });
    add("NewWindowRequested", &ICoreWebView2::remove_NewWindowRequested,
        [&](EventRegistrationToken* token) {
          return view->add_NewWindowRequested(
              handler<ICoreWebView2NewWindowRequestedEventHandler>(&State::onNewWindow).get(),
              token);
        });
    add("PermissionRequested", &ICoreWebView2::remove_PermissionRequested,
        [&](EventRegistrationToken* token) {
          return view->add_PermissionRequested(
              handler<ICoreWebView2PermissionRequestedEventHandler>(&State::onPermission).get(),
              token);
        });
    add("ContentLoading", &ICoreWebView2::remove_ContentLoading,
        [&](EventRegistrationToken* token) {
          return view->add_ContentLoading(
              handler<ICoreWebView2ContentLoadingEventHandler>(&State::onContentLoading).get(),
              token);
        });
    add("ProcessFailed", &ICoreWebView2::remove_ProcessFailed, [&](EventRegistrationToken* token) {
      return view->add_ProcessFailed(
          handler<ICoreWebView2ProcessFailedEventHandler>(&State::onProcessFailed).get(), token);
    });
    add("WebMessageReceived", &ICoreWebView2::remove_WebMessageReceived,
        [&](EventRegistrationToken* token) {
          return view->add_WebMessageReceived(
              handler<ICoreWebView2WebMessageReceivedEventHandler>(&State::onWebMessage).get(),
              token);
        });
    add("WebResourceRequested", &ICoreWebView2::remove_WebResourceRequested,
        [&](EventRegistrationToken* token) {
          return view->add_WebResourceRequested(
              handler<ICoreWebView2WebResourceRequestedEventHandler>(&State::onResourceRequest)
                  .get(),
              token);
        });
    // Walks the results in subscription order. Each success before the first failure is recorded
    // for close(). The first failure names its event, for example "WebView2: listening to
    // ProcessFailed failed (0x80004005)".
    for (const auto& event : events) {
      if (FAILED(event.added)) {
        return std::unexpected(failure(std::string("listening to ") + event.name, event.added));
      }
      registrations.emplace_back(event.remove, event.token);
    }

    // Pages of the app's own scheme come from the embedded assets; a page from
    // the development server is loaded as it is.
    if (customSchemeOf(page.appOrigin)) {
      const std::wstring filter = text::toWideReplacing(resourceFilterOf(page.appOrigin));
      // The filter raises WebResourceRequested only for requests to the app's origin, in every
      // resource context. Those requests are the ones onResourceRequest answers from assets.
      if (const HRESULT added =
              view->AddWebResourceRequestedFilter(filter.c_str(), kWebResourceContextAll);
          FAILED(added)) {
        return std::unexpected(failure("serving the app's origin", added));
      }
    }
    (void)controller->put_IsVisible(TRUE);
    applyBounds();
    return {};
  }

  // Uses the bounds from setBounds(), or else the parent's whole client area. If there is no
  // controller yet, or the client rectangle cannot be read, the size stays as it is.
  void applyBounds() {
    if (!controller) return;
    RECT area{};
    if (bounds) {
      area = *bounds;
    } else if (!GetClientRect(parent, &area)) {
      return;
    }
    (void)controller->put_Bounds(area);
  }

  HRESULT onScriptAdded(HRESULT result, LPCWSTR) {
    if (finished) return S_OK;
    if (FAILED(result)) {
      finish(std::unexpected(failure("adding the page scripts", result)));
      return S_OK;
    }
    if (scriptsPending == 0) return S_OK;
    --scriptsPending;
    if (scriptsPending > 0) return S_OK;
    const std::wstring start = text::toWideReplacing(page.startUrl);
    if (const HRESULT navigated = view->Navigate(start.c_str()); FAILED(navigated)) {
      finish(std::unexpected(failure("loading the page", navigated)));
      return S_OK;
    }
    // Success means the navigation was started, not that the page has finished loading.
    finish({});
    return S_OK;
  }

  HRESULT onNavigationStarting(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR raw = nullptr;
    // A URI that cannot be read counts as empty, and navigationVerdict decides on it like any
    // other URI.
    const std::string uri = SUCCEEDED(args->get_Uri(&raw)) ? takeString(raw) : std::string();
    BOOL userInitiated = FALSE;
    if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
    const auto verdict = navigationVerdict(uri, page.appOrigin, userInitiated != FALSE);
    if (verdict == NavigationVerdict::Allow) return S_OK;
    // Only a cancelled navigation hands the link to the browser.
    if (SUCCEEDED(args->put_Cancel(TRUE)) && verdict == NavigationVerdict::OpenInBrowser) {
      // Reached only when put_Cancel succeeded. If cancelling fails, the navigation goes ahead and
      // the link is not opened in the browser as well.
      openInBrowser(uri);
    }
    return S_OK;
  }

  HRESULT onNewWindow(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    // Handled without a new web view: no window opens, yet window.open in the
    // page still returns a window object (one that never loads anything), not null.
    if (FAILED(args->put_Handled(TRUE))) return S_OK;
    LPWSTR raw = nullptr;
    const std::string uri = SUCCEEDED(args->get_Uri(&raw)) ? takeString(raw) : std::string();
    BOOL userInitiated = FALSE;
    if (FAILED(args->get_IsUserInitiated(&userInitiated))) userInitiated = FALSE;
    if (newWindowVerdict(uri, userInitiated != FALSE) == NavigationVerdict::OpenInBrowser) {
      openInBrowser(uri);
    }
    return S_OK;
  }

  // A renderer that ends or hangs would leave a blank window: load the page
  // again. When the browser process ends, every web view of the environment
  // goes with it: make them anew, once; a second loss ends the app with the reason.
  HRESULT onProcessFailed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    int kind = -1;
    if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
    switch (processFailureResponse(kind, restarted)) {
      case ProcessFailure::Reload:
        std::cerr << "sevaro: the web view's page process ended unexpectedly; reloading the page\n";
        if (view) (void)view->Reload();
        break;
      case ProcessFailure::Recreate:
        std::cerr << "sevaro: the web view's browser process ended; starting it again\n";
        // Drops the dead web view, reopens the one-time report with readyAgain, and runs begin()
        // again with the runtime, folder and arguments that start() stored.
        close();
        finished = false;
        restarted = true;
        ready = readyAgain;
        begin();
        break;
      case ProcessFailure::EndApp:
        // finished and ready are reset so that this error still reaches the starter's callback,
        // even though the first start already reported.
        close();
        finished = false;
        ready = readyAgain;
        finish(std::unexpected(std::string("WebView2: the browser process ended again")));
        break;
      case ProcessFailure::Ignore:
        break;
    }
    return S_OK;
  }

  // The app needs none: camera, microphone, location, notifications, clipboard
  // reads and whatever else a page may ask for.
  HRESULT onPermission(ICoreWebView2*, ICoreWebView2PermissionRequestedEventArgs* args) {
    (void)args->put_State(kPermissionStateDeny);
    return S_OK;
  }

  HRESULT onContentLoading(ICoreWebView2*, IUnknown*) {
    host.onDocumentChanged();
    return S_OK;
  }

  HRESULT onWebMessage(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR raw = nullptr;
    const std::string source = SUCCEEDED(args->get_Source(&raw)) ? takeString(raw) : std::string();
    // Reset so the next out parameter starts from nullptr rather than the pointer takeString has
    // already freed.
    raw = nullptr;
    // Fails for a message that is not a string: no call of the page bridge.
    if (FAILED(args->TryGetWebMessageAsString(&raw))) return S_OK;
    std::string message = takeString(raw);
    // A message without a call id is not a bridge call: it is wiped and dropped without reaching
    // the host.
    const auto id = callIdOf(message);
    if (!id) {
      wipe(message);
      return S_OK;
    }
    // The host may answer later. The closure holds a weak pointer, so a reply that arrives after
    // the page is gone is only wiped. The reply, its formatted text and the posted wide copy are
    // all wiped after use.
    const bridge::Respond respond = [weak = weak_from_this(), id = *id](std::string& reply) {
      std::string text = replyMessage(id, reply);
      wipe(reply);
      if (const auto self = weak.lock(); self && self->view) {
        std::wstring posted = text::toWideReplacing(text);
        (void)self->view->PostWebMessageAsString(posted.c_str());
        wipe(posted);
      }
      wipe(text);
    };
    // The caller is judged from the message's source together with the main frame's current URI.
    host.handleBridgeMessage(callerOf(source, currentUri()), message, respond);
    wipe(message);
    return S_OK;
  }

  HRESULT onResourceRequest(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    ComPtr<ICoreWebView2WebResourceRequest> request;
    // Without a request, or without an environment to build a response object, the request is left
    // unanswered by the host.
    if (FAILED(args->get_Request(request.put())) || !request || !environment) return S_OK;
    LPWSTR raw = nullptr;
    const std::string uri = SUCCEEDED(request->get_Uri(&raw)) ? takeString(raw) : std::string();

    assets::AssetResponse response;
    // A URI outside the app's origin gives 404; an asset the host fails to serve is logged and
    // gives 500.
    if (const auto path = assetPathOf(uri, page.appOrigin); !path) {
      response = plainResponse(404, "Not Found");
    } else if (auto served = host.serveAsset(*path); served) {
      response = std::move(*served);
    } else {
      std::cerr << "sevaro: " << served.error() << '\n';
      response = plainResponse(500, "Internal Server Error");
    }

    // SHCreateMemStream copies the body into the stream, so response can go out of scope once the
    // stream exists.
    ComPtr<IStream> content = ComPtr<IStream>::adopt(
        SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                          static_cast<UINT>(response.body.size())));
    // Without memory for the stream no response is set, and the error code goes back to the
    // runtime.
    if (!content) return E_OUTOFMEMORY;
    const std::wstring reason = text::toWideReplacing(reasonPhrase(response.status));
    const std::wstring headers = text::toWideReplacing(headerBlock(response));
    ComPtr<ICoreWebView2WebResourceResponse> answer;
    const HRESULT made = environment->CreateWebResourceResponse(
        content.get(), response.status, reason.c_str(), headers.c_str(), answer.put());
    if (FAILED(made) || !answer) return S_OK;
    (void)args->put_Response(answer.get());
    return S_OK;
  }

  std::string currentUri() const {
    if (!view) return {};
    LPWSTR raw = nullptr;
    return SUCCEEDED(view->get_Source(&raw)) ? takeString(raw) : std::string();
  }
};

WebViewPage::WebViewPage(HWND parent, const app::PageConfig& page, app::PageHost& host)
    : state_(std::make_shared<State>(parent, page, host)) {}

// Both callbacks are cleared before close(), so nothing is reported during destruction. Handlers
// still held by the runtime find State gone once state_ is released.
WebViewPage::~WebViewPage() {
  state_->ready = nullptr;
  state_->readyAgain = nullptr;
  state_->close();
}

// readyAgain takes a copy before ready takes the original, keeping one callback for a recreation
// after the browser process ends.
void WebViewPage::start(const InstalledRuntime& runtime, const std::wstring& dataFolder,
                        std::wstring browserArguments, Ready ready) {
  state_->runtime = runtime;
  state_->dataFolder = dataFolder;
  state_->browserArguments = std::move(browserArguments);
  state_->readyAgain = ready;
  state_->ready = std::move(ready);
  state_->begin();
}

// Stored as well as applied, so bounds given before the controller exists take effect when
// configure() runs.
void WebViewPage::setBounds(RECT bounds) {
  state_->bounds = bounds;
  state_->applyBounds();
}

void WebViewPage::focus() {
  if (state_->controller) (void)state_->controller->MoveFocus(kMoveFocusReasonProgrammatic);
}

void WebViewPage::parentMoved() {
  if (state_->controller) (void)state_->controller->NotifyParentWindowPositionChanged();
}

void WebViewPage::deliverEvent(const std::string& message) {
  if (!state_->view) return;
  const std::wstring posted = text::toWideReplacing(eventMessage(message));
  (void)state_->view->PostWebMessageAsString(posted.c_str());
}

std::string WebViewPage::pageUri() const { return state_->currentUri(); }

bool WebViewPage::ready() const { return state_->finished && state_->view; }

std::expected<void, std::string> WebViewPage::showPrintUI() {
  if (!state_->view) return std::unexpected(std::string("the web view is not ready"));
  // A runtime without ICoreWebView2_16 does not answer this query, which is how missing print
  // support is detected.
  const auto printing = state_->view.query<ICoreWebView2_16>();
  if (!printing) {
    return std::unexpected(std::string("this WebView2 runtime cannot print (1.0.1518.46 or later can)"));
  }
  if (const HRESULT result = printing->ShowPrintUI(PrintDialogKind::Browser); FAILED(result)) {
    return std::unexpected("the print dialog did not open: " + hresultMessage(result));
  }
  return {};
}

}  // namespace sevaro::platform::windows::webview2
