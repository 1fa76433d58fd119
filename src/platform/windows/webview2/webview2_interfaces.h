/*
 * Declares the WebView2 COM interfaces as plain C++ abstract structs that derive from IUnknown, or
 * from ICoreWebView2 in the case of ICoreWebView2_16. The host reaches the runtime by vtable
 * position, so only declaration order matters; placeholder names carry no meaning. Each kIid is
 * the identifier that templated helpers use to name an interface by type, as ComPtr::query does
 * for ICoreWebView2_16. Strings returned through LPWSTR* are allocated by the runtime with
 * CoTaskMemAlloc and belong to the caller, who frees them as takeString does. The last three
 * interfaces are implemented by the host, so the same rules apply with the roles reversed.
 */
#pragma once

// Our own declarations of the WebView2 COM interfaces the host calls or
// implements, written from the published interface definitions: each interface
// with its IID, every method in its published vtable slot. Methods the host
// never calls are declared as parameterless placeholders named unused_<method>,
// so that the methods it does call sit at their published slots
// (tests/windows/webview2_interfaces_test.cpp checks the slots and counts).

#include <objidl.h>
#include <unknwn.h>
#include <windows.h>

#include <cstdint>

namespace sevaro::platform::windows::webview2 {

// Has the same layout as the published token: one 64-bit value that an add_* method writes and the
// matching remove_* method takes back by value.
struct EventRegistrationToken {
  std::int64_t value = 0;
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
inline constexpr int kWebResourceContextAll = 0;
// COREWEBVIEW2_PERMISSION_STATE_DENY
inline constexpr int kPermissionStateDeny = 2;
// COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC
inline constexpr int kMoveFocusReasonProgrammatic = 0;
// COREWEBVIEW2_PROCESS_FAILED_KIND: the browser process (and with it every web
// view of the environment) is gone; a renderer exited or hangs.
inline constexpr int kProcessFailedKindBrowserProcessExited = 0;
// Compared with the int that get_ProcessFailedKind writes, since these declarations carry the
// published enumerations as plain ints.
inline constexpr int kProcessFailedKindRenderProcessExited = 1;
inline constexpr int kProcessFailedKindRenderProcessUnresponsive = 2;

// Forward declarations: the handlers below name these interfaces before they are defined, and only
// use pointers to them.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;
struct ICoreWebView2WebResourceResponse;

// Completion and event handlers: IUnknown and Invoke (slot 3).

struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // QueryInterface finds nothing for a wrong identifier, so every kIid must match the published
  // one exactly.
  static constexpr GUID kIid{
      0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  // The environment is only usable when result succeeded; the host also treats a null pointer as a
  // failure.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result,
                                           ICoreWebView2Environment* environment) = 0;
};

struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID kIid{
      0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  // Slot 3, like every Invoke here. The controller is lent for the call, so the host takes its own
  // reference in order to keep it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

// Completion means the script has been registered, not that it has run in any document.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID kIid{
      0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  // The id names the script for later removal. The host ignores it and only counts completions.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID kIid{
      0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  // Slot 3, the only request member the host reads; it maps the URI to an asset.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_Uri() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Method() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_Method() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Headers() = 0;
};

// The host creates responses through the environment and only passes them on, so every member here
// is a placeholder.
struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID kIid{
      0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_Content() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Headers() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_StatusCode() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_StatusCode() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ReasonPhrase() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ReasonPhrase() = 0;
};

// Arguments for a request that matched a filter added with AddWebResourceRequestedFilter.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID kIid{
      0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  // Slot 3. The request comes back with a reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Response() = 0;
  // Slot 5: hands the runtime the response made by CreateWebResourceResponse. Without this call,
  // the host gives the request no answer.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetDeferral() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ResourceContext() = 0;
};

// Arguments for a message the page posted with chrome.webview.postMessage.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID kIid{
      0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // Slot 3: the URI of the document that posted the message, which the host uses to judge the
  // caller.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_WebMessageAsJson() = 0;
  // Slot 5. It fails when the page posted something other than a string, such as an object, and
  // the host then drops the message.
  virtual HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) = 0;
};

struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr GUID kIid{
      0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  // Slot 4: whether the user started the navigation, which the navigation verdict takes into
  // account.
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsRedirected() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_RequestHeaders() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Cancel() = 0;
  // Slot 8. The placeholders for IsRedirected, RequestHeaders and get_Cancel keep it four places
  // after get_IsUserInitiated.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_NavigationId() = 0;
};

// The host reads the URI and the user flag, and marks the request handled.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr GUID kIid{
      0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_NewWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_NewWindow() = 0;
  // Slot 6. With TRUE and no NewWindow set, the runtime creates no new web view.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Handled() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* userInitiated) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetDeferral() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_WindowFeatures() = 0;
};

// Only the state is written: every permission request is answered with a denial.
struct ICoreWebView2PermissionRequestedEventArgs : IUnknown {
  static constexpr GUID kIid{
      0x973ae2ef, 0xff18, 0x4894, {0x8f, 0xb2, 0x3c, 0x75, 0x8f, 0x04, 0x68, 0x10}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_Uri() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_PermissionKind() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_State() = 0;
  // Slot 7. The state enumeration travels as an int, here kPermissionStateDeny.
  virtual HRESULT STDMETHODCALLTYPE put_State(int state) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetDeferral() = 0;
};

// Carries only the kind of failure as far as the host is concerned.
struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr GUID kIid{
      0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  // Slot 3 and the only method declared. Leaving out trailing methods does not move the earlier
  // slots, since the host never calls past them.
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr GUID kIid{
      0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

// Event handlers receive the sending web view and the event's arguments, both lent for the call;
// the host's handlers ignore sender.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID kIid{
      0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// Invoked for each message the page posts; the handler answers S_OK even for messages it drops.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID kIid{
      0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr GUID kIid{
      0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr GUID kIid{
      0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2PermissionRequestedEventHandler : IUnknown {
  static constexpr GUID kIid{
      0x15e1c6a3, 0xc72a, 0x4df3, {0x91, 0xd7, 0xd0, 0x97, 0xfb, 0xec, 0x6b, 0xfd}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2PermissionRequestedEventArgs* args) = 0;
};

// The arguments of ContentLoading are not read: the event itself says that a
// new document is coming.
struct ICoreWebView2ContentLoadingEventHandler : IUnknown {
  static constexpr GUID kIid{
      0x364471e7, 0xf2be, 0x4910, {0xbd, 0xba, 0xd7, 0x20, 0x77, 0xd5, 0x1c, 0x4b}};
  // args is declared as IUnknown. A pointer to any interface is passed the same way, so the slot
  // and calling convention still match.
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender, IUnknown* args) = 0;
};

// 18 methods in slots 3 to 20, as get and put pairs; the host only calls setters.
struct ICoreWebView2Settings : IUnknown {
  static constexpr GUID kIid{
      0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsWebMessageEnabled() = 0;
  // Slot 6. Without it, the page's postMessage never raises WebMessageReceived.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsStatusBarEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDevToolsEnabled() = 0;
  // Slots 12 and 14 both receive kDeveloperTools, so debug builds get developer tools and the
  // default context menu together.
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreHostObjectsAllowed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsZoomControlEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsZoomControlEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsBuiltInErrorPageEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsBuiltInErrorPageEnabled() = 0;
};

// 61 slots in all, 0 to 60; ICoreWebView2_16 continues from slot 61.
struct ICoreWebView2 : IUnknown {
  static constexpr GUID kIid{
      0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  // Slot 3. The settings object comes back with a reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  // Slot 4: the main frame's current URI, as a string the caller frees.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) = 0;
  // Slot 5. Success only means the navigation was started.
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_NavigateToString() = 0;
  // Slots 7 and 8. The token written here is what remove_NavigationStarting takes back, and State
  // keeps each such pair in order to undo the subscription.
  virtual HRESULT STDMETHODCALLTYPE add_NavigationStarting(
      ICoreWebView2NavigationStartingEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ContentLoading(
      ICoreWebView2ContentLoadingEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_NavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_PermissionRequested(
      ICoreWebView2PermissionRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(
      ICoreWebView2ProcessFailedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) = 0;
  // Slot 27. The script runs in each new document before the document's own scripts; the handler
  // reports when registration is done.
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script,
      ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ExecuteScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CapturePreview() = 0;
  // Slot 31: reloads the current page, used when a renderer process ends or hangs.
  virtual HRESULT STDMETHODCALLTYPE Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_PostWebMessageAsJson() = 0;
  // Slot 33. The page receives the text as a string message; slot 32 just before it is the JSON
  // form.
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR message) = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebMessageReceived(
      ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethod() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetDevToolsProtocolEventReceiver() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_Stop() = 0;
  // Slot 44, after eight placeholders from CallDevToolsProtocolMethod to Stop.
  virtual HRESULT STDMETHODCALLTYPE add_NewWindowRequested(
      ICoreWebView2NewWindowRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DocumentTitle() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_AddHostObjectToScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveHostObjectFromScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ContainsFullScreenElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_WebResourceRequested(
      ICoreWebView2WebResourceRequestedEventHandler* handler, EventRegistrationToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) = 0;
  // Slot 57. uri is a pattern that may contain wildcards, and resourceContext is a resource
  // context value passed as an int; only matching requests raise WebResourceRequested.
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                                  int resourceContext) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveWebResourceRequestedFilter() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_WindowCloseRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WindowCloseRequested() = 0;
};

// 23 methods in slots 3 to 25.
struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID kIid{
      0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsVisible() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Bounds() = 0;
  // Slot 6. The RECT is passed by value, in the parent's client coordinates.
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_SetBoundsAndZoomFactor() = 0;
  // Slot 12. reason is the focus-reason enumeration passed as an int, here
  // kMoveFocusReasonProgrammatic.
  virtual HRESULT STDMETHODCALLTYPE MoveFocus(int reason) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ParentWindow() = 0;
  // Slot 23, followed by Close at 24 and get_CoreWebView2 at 25, the last slot declared.
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  // After Close, the controller and its web view no longer work, so State drops its references
  // right after calling it.
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webView) = 0;
};

struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID kIid{
      0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  // Slot 3. The controller arrives later through the handler, and parent is the window it fills.
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // Slot 4. content is the body stream and headers is a header block whose lines are separated by
  // CRLF. The response comes back with a reference that the caller releases.
  virtual HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int statusCode, LPCWSTR reasonPhrase, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserVersionString() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_NewBrowserVersionAvailable() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NewBrowserVersionAvailable() = 0;
};

// Interfaces the host implements for the runtime: the environment's options
// and the registration of the app's own scheme. The runtime calls every method.

struct ICoreWebView2CustomSchemeRegistration : IUnknown {
  // The runtime reads the scheme's name, whether it counts as secure, which origins may use it,
  // and whether its URIs carry an authority.
  static constexpr GUID kIid{
      0xd60ac92c, 0x37a6, 0x4b26, {0xa3, 0x9e, 0x95, 0xcf, 0xe5, 0x90, 0x47, 0xbb}};
  // Strings returned here go to the runtime, which frees them with CoTaskMemFree; coTaskCopy makes
  // such copies.
  virtual HRESULT STDMETHODCALLTYPE get_SchemeName(LPWSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TreatAsSecure(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TreatAsSecure(BOOL value) = 0;
  // The caller frees the array and every string in it with CoTaskMemFree.
  virtual HRESULT STDMETHODCALLTYPE GetAllowedOrigins(UINT32* count, LPWSTR** origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetAllowedOrigins(UINT32 count, LPCWSTR* origins) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_HasAuthorityComponent(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_HasAuthorityComponent(BOOL value) = 0;
};

// Implemented by the host; the runtime reads these values when it creates the environment.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  static constexpr GUID kIid{
      0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  // Getters return CoTaskMemAlloc copies that the runtime frees. Setters receive strings they must
  // copy in order to keep them.
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  // Slots 7 and 8: the runtime version the host is written against, as a dotted string.
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL value) = 0;
};

// Which print dialog ShowPrintUI opens: the browser's print preview or the system's.
enum class PrintDialogKind : int { Browser = 0, System = 1 };

// ICoreWebView2_16 (runtime 1.0.1518.46 and later): printing. It extends
// ICoreWebView2_2 to _15 in turn, whose methods the host does not call; they
// are declared here in their published order to keep the slots.
struct ICoreWebView2_16 : ICoreWebView2 {
  // The identifier that showPrintUI queries for. Because the struct derives from ICoreWebView2
  // itself, its own slots start at 61, and the pointer returned also reaches every ICoreWebView2
  // method.
  static constexpr GUID kIid{
      0x0eb34dc9, 0x9f91, 0x41e1, {0x86, 0x39, 0x95, 0xcd, 0x59, 0x43, 0x90, 0x6b}};
  // ICoreWebView2_2
  virtual HRESULT STDMETHODCALLTYPE unused_add_WebResourceResponseReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WebResourceResponseReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_NavigateWithWebResourceRequest() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_DOMContentLoaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DOMContentLoaded() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CookieManager() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Environment() = 0;
  // ICoreWebView2_3
  virtual HRESULT STDMETHODCALLTYPE unused_TrySuspend() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_Resume() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsSuspended() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_SetVirtualHostNameToFolderMapping() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ClearVirtualHostNameToFolderMapping() = 0;
  // ICoreWebView2_4
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_DownloadStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DownloadStarting() = 0;
  // ICoreWebView2_5
  virtual HRESULT STDMETHODCALLTYPE unused_add_ClientCertificateRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ClientCertificateRequested() = 0;
  // ICoreWebView2_6
  virtual HRESULT STDMETHODCALLTYPE unused_OpenTaskManagerWindow() = 0;
  // ICoreWebView2_7
  virtual HRESULT STDMETHODCALLTYPE unused_PrintToPdf() = 0;
  // ICoreWebView2_8
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsMuted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsMuted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsDocumentPlayingAudio() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_IsMutedChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_IsMutedChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_IsDocumentPlayingAudioChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_IsDocumentPlayingAudioChanged() = 0;
  // ICoreWebView2_9
  virtual HRESULT STDMETHODCALLTYPE unused_add_IsDefaultDownloadDialogOpenChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_IsDefaultDownloadDialogOpenChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsDefaultDownloadDialogOpen() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_OpenDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CloseDefaultDownloadDialog() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogCornerAlignment() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogCornerAlignment() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DefaultDownloadDialogMargin() = 0;
  // ICoreWebView2_9 fills slots 88 to 96. A miscounted group would shift every later slot,
  // ShowPrintUI included.
  virtual HRESULT STDMETHODCALLTYPE unused_put_DefaultDownloadDialogMargin() = 0;
  // ICoreWebView2_10
  virtual HRESULT STDMETHODCALLTYPE unused_add_BasicAuthenticationRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_BasicAuthenticationRequested() = 0;
  // ICoreWebView2_11
  virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethodForSession() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ContextMenuRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContextMenuRequested() = 0;
  // ICoreWebView2_12
  virtual HRESULT STDMETHODCALLTYPE unused_add_StatusBarTextChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_StatusBarTextChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_StatusBarText() = 0;
  // ICoreWebView2_13
  virtual HRESULT STDMETHODCALLTYPE unused_get_Profile() = 0;
  // ICoreWebView2_14
  virtual HRESULT STDMETHODCALLTYPE unused_add_ServerCertificateErrorDetected() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ServerCertificateErrorDetected() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ClearServerCertificateErrorActions() = 0;
  // ICoreWebView2_15
  virtual HRESULT STDMETHODCALLTYPE unused_add_FaviconChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FaviconChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_FaviconUri() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetFavicon() = 0;
  // ICoreWebView2_16
  virtual HRESULT STDMETHODCALLTYPE unused_Print() = 0;
  // Slot 114. It opens the dialog and returns at once; kind Browser asks for the browser's print
  // preview.
  virtual HRESULT STDMETHODCALLTYPE ShowPrintUI(PrintDialogKind kind) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_PrintToPdfStream() = 0;
};

// Derives from IUnknown rather than from ICoreWebView2EnvironmentOptions, so an options object
// offers it as a separate interface through QueryInterface. Its two methods sit at slots 3 and 4.
struct ICoreWebView2EnvironmentOptions4 : IUnknown {
  static constexpr GUID kIid{
      0xac52d13f, 0x0d38, 0x475a, {0x9d, 0xca, 0x87, 0x65, 0x80, 0xd6, 0x79, 0x3e}};
  // The caller receives an array to free, with a reference on each registration to release.
  virtual HRESULT STDMETHODCALLTYPE GetCustomSchemeRegistrations(
      UINT32* count, ICoreWebView2CustomSchemeRegistration*** registrations) = 0;
  // The registrations are lent for the call, so an implementation takes its own references in
  // order to keep them.
  virtual HRESULT STDMETHODCALLTYPE SetCustomSchemeRegistrations(
      UINT32 count, ICoreWebView2CustomSchemeRegistration** registrations) = 0;
};

}  // namespace sevaro::platform::windows::webview2
