// Each declared interface against its published vtable: the slot of every
// method the host calls (or the runtime calls on our objects) and the number
// of slots. A probe object whose vtable records which entry ran stands in for
// the runtime's objects.
#include "platform/windows/webview2/webview2_interfaces.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace sevaro::platform::windows::webview2 {

// One virtual method more: its slot is the interface's slot count. Outside the
// anonymous namespace, where the compiler would know that no object of it exists.
template <class Interface>
struct WithSentinel : Interface {
  // Declared after every method Interface inherits, so its slot index equals Interface's slot
  // count; a handler with IUnknown's three slots plus Invoke puts the sentinel at 4.
  virtual HRESULT STDMETHODCALLTYPE sentinel() = 0;
};

namespace {

// Written by whichever recordSlot entry ran; slotOf resets it to -1 first, so a call that never
// reaches the table reads -1 and fails the comparison.
int lastSlot = -1;

// x64 calls clean up after themselves, so an entry may ignore its arguments.
template <std::size_t N>
HRESULT STDMETHODCALLTYPE recordSlot() {
  // Each instantiation knows only its own index N, which is how a call reveals the slot it went
  // through.
  lastSlot = static_cast<int>(N);
  return S_OK;
}

// Must exceed every slot measured; the largest here is ICoreWebView2_16's count of 116.
constexpr std::size_t kProbeSlots = 128;

// Expands the index pack into an array whose entry N points at recordSlot<N>, 128 entries for
// kProbeSlots.
template <std::size_t... N>
std::array<void*, sizeof...(N)> makeTable(std::index_sequence<N...>) {
  return {reinterpret_cast<void*>(&recordSlot<N>)...};
}

// Laid out like a COM object: its first word is the vtable pointer, so a virtual call through an
// Interface* reads entry N of the table.
struct Probe {
  void* const* vtable;
};

template <class Interface>
Interface* probe() {
  // Both statics are per instantiation and built once; every probe<Interface> object points at an
  // identical table of recordSlot entries.
  static const auto table = makeTable(std::make_index_sequence<kProbeSlots>());
  static Probe object{table.data()};
  // Through a volatile so that the optimiser cannot reason about the object's type.
  void* volatile address = &object;
  return static_cast<Interface*>(address);
}

// Runs call against the probe and returns the slot it reached; the arguments the call passes,
// often null pointers, are never looked at.
template <class Interface>
int slotOf(const std::function<void(Interface*)>& call) {
  lastSlot = -1;
  call(probe<Interface>());
  return lastSlot;
}

template <class Interface>
int slotCount() {
  // Calls the sentinel on the probe, whose slot index is the interface's slot count.
  return slotOf<WithSentinel<Interface>>([](WithSentinel<Interface>* p) { p->sentinel(); });
}

// One row of the table: a label, the published slot, and a measurement run only when the loop
// below calls it.
struct Expected {
  std::string method;
  int slot;
  std::function<int()> measured;
};

template <class Interface>
Expected slot(std::string method, int published, const std::function<void(Interface*)>& call) {
  // call is captured by value so the measurement still holds it after slot returns.
  return {std::move(method), published, [call] { return slotOf<Interface>(call); }};
}

template <class Interface>
Expected count(std::string name, int published) {
  // The label gets " slot count" appended so a failure says which count is wrong.
  return {std::move(name) + " slot count", published, [] { return slotCount<Interface>(); }};
}

TEST(WebView2Interfaces, MethodsSitAtTheirPublishedSlots) {
  // Only gives the add_ and remove_ calls an argument; the probe ignores it.
  EventRegistrationToken token;
  // Slots 0 to 2 are IUnknown's QueryInterface, AddRef and Release, so an interface's first own
  // method sits at 3 and a handler with only Invoke counts 4; for ICoreWebView2_16, 61 plus the 52
  // methods of _2 to _15 gives 113, so Print is at 113, ShowPrintUI at 114 and the count is 116.
  const std::vector<Expected> cases = {
      count<ICoreWebView2Environment>("ICoreWebView2Environment", 8),
      slot<ICoreWebView2Environment>(
          "CreateCoreWebView2Controller", 3,
          [](auto* p) { p->CreateCoreWebView2Controller(nullptr, nullptr); }),
      slot<ICoreWebView2Environment>(
          "CreateWebResourceResponse", 4,
          [](auto* p) { p->CreateWebResourceResponse(nullptr, 0, nullptr, nullptr, nullptr); }),

      count<ICoreWebView2Controller>("ICoreWebView2Controller", 26),
      slot<ICoreWebView2Controller>("put_IsVisible", 4, [](auto* p) { p->put_IsVisible(TRUE); }),
      slot<ICoreWebView2Controller>("put_Bounds", 6, [](auto* p) { p->put_Bounds(RECT{}); }),
      slot<ICoreWebView2Controller>("MoveFocus", 12, [](auto* p) { p->MoveFocus(0); }),
      slot<ICoreWebView2Controller>("NotifyParentWindowPositionChanged", 23,
                                    [](auto* p) { p->NotifyParentWindowPositionChanged(); }),
      slot<ICoreWebView2Controller>("Close", 24, [](auto* p) { p->Close(); }),
      slot<ICoreWebView2Controller>("get_CoreWebView2", 25,
                                    [](auto* p) { p->get_CoreWebView2(nullptr); }),

      count<ICoreWebView2>("ICoreWebView2", 61),
      // 61 + the methods of ICoreWebView2_2 to _15 (7, 5, 4, 2, 1, 1, 7, 9, 2, 3, 3, 1, 3, 4),
      // then Print, ShowPrintUI and PrintToPdfStream.
      count<ICoreWebView2_16>("ICoreWebView2_16", 116),
      slot<ICoreWebView2_16>("ShowPrintUI", 114,
                             [](auto* p) { p->ShowPrintUI(PrintDialogKind::Browser); }),
      slot<ICoreWebView2>("get_Settings", 3, [](auto* p) { p->get_Settings(nullptr); }),
      slot<ICoreWebView2>("get_Source", 4, [](auto* p) { p->get_Source(nullptr); }),
      slot<ICoreWebView2>("Navigate", 5, [](auto* p) { p->Navigate(nullptr); }),
      slot<ICoreWebView2>("add_NavigationStarting", 7,
                          [&](auto* p) { p->add_NavigationStarting(nullptr, &token); }),
      slot<ICoreWebView2>("remove_NavigationStarting", 8,
                          [&](auto* p) { p->remove_NavigationStarting(token); }),
      slot<ICoreWebView2>("add_ContentLoading", 9,
                          [&](auto* p) { p->add_ContentLoading(nullptr, &token); }),
      slot<ICoreWebView2>("remove_ContentLoading", 10,
                          [&](auto* p) { p->remove_ContentLoading(token); }),
      slot<ICoreWebView2>("add_PermissionRequested", 23,
                          [&](auto* p) { p->add_PermissionRequested(nullptr, &token); }),
      slot<ICoreWebView2>("remove_PermissionRequested", 24,
                          [&](auto* p) { p->remove_PermissionRequested(token); }),
      slot<ICoreWebView2>("add_ProcessFailed", 25,
                          [&](auto* p) { p->add_ProcessFailed(nullptr, &token); }),
      slot<ICoreWebView2>("remove_ProcessFailed", 26,
                          [&](auto* p) { p->remove_ProcessFailed(token); }),
      slot<ICoreWebView2>("Reload", 31, [](auto* p) { p->Reload(); }),
      slot<ICoreWebView2>(
          "AddScriptToExecuteOnDocumentCreated", 27,
          [](auto* p) { p->AddScriptToExecuteOnDocumentCreated(nullptr, nullptr); }),
      slot<ICoreWebView2>("PostWebMessageAsString", 33,
                          [](auto* p) { p->PostWebMessageAsString(nullptr); }),
      slot<ICoreWebView2>("add_WebMessageReceived", 34,
                          [&](auto* p) { p->add_WebMessageReceived(nullptr, &token); }),
      slot<ICoreWebView2>("remove_WebMessageReceived", 35,
                          [&](auto* p) { p->remove_WebMessageReceived(token); }),
      slot<ICoreWebView2>("add_NewWindowRequested", 44,
                          [&](auto* p) { p->add_NewWindowRequested(nullptr, &token); }),
      slot<ICoreWebView2>("remove_NewWindowRequested", 45,
                          [&](auto* p) { p->remove_NewWindowRequested(token); }),
      slot<ICoreWebView2>("add_WebResourceRequested", 55,
                          [&](auto* p) { p->add_WebResourceRequested(nullptr, &token); }),
      slot<ICoreWebView2>("remove_WebResourceRequested", 56,
                          [&](auto* p) { p->remove_WebResourceRequested(token); }),
      slot<ICoreWebView2>("AddWebResourceRequestedFilter", 57,
                          [](auto* p) { p->AddWebResourceRequestedFilter(nullptr, 0); }),

      count<ICoreWebView2Settings>("ICoreWebView2Settings", 21),
      slot<ICoreWebView2Settings>("put_IsWebMessageEnabled", 6,
                                  [](auto* p) { p->put_IsWebMessageEnabled(TRUE); }),
      slot<ICoreWebView2Settings>("put_IsStatusBarEnabled", 10,
                                  [](auto* p) { p->put_IsStatusBarEnabled(FALSE); }),
      slot<ICoreWebView2Settings>("put_AreDevToolsEnabled", 12,
                                  [](auto* p) { p->put_AreDevToolsEnabled(FALSE); }),
      slot<ICoreWebView2Settings>("put_AreDefaultContextMenusEnabled", 14,
                                  [](auto* p) { p->put_AreDefaultContextMenusEnabled(FALSE); }),

      count<ICoreWebView2WebResourceRequestedEventArgs>("WebResourceRequestedEventArgs", 8),
      slot<ICoreWebView2WebResourceRequestedEventArgs>("get_Request", 3,
                                                       [](auto* p) { p->get_Request(nullptr); }),
      slot<ICoreWebView2WebResourceRequestedEventArgs>("put_Response", 5,
                                                       [](auto* p) { p->put_Response(nullptr); }),
      count<ICoreWebView2WebResourceRequest>("WebResourceRequest", 10),
      slot<ICoreWebView2WebResourceRequest>("get_Uri", 3, [](auto* p) { p->get_Uri(nullptr); }),
      count<ICoreWebView2WebResourceResponse>("WebResourceResponse", 10),

      count<ICoreWebView2WebMessageReceivedEventArgs>("WebMessageReceivedEventArgs", 6),
      slot<ICoreWebView2WebMessageReceivedEventArgs>("get_Source", 3,
                                                     [](auto* p) { p->get_Source(nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventArgs>(
          "TryGetWebMessageAsString", 5, [](auto* p) { p->TryGetWebMessageAsString(nullptr); }),

      count<ICoreWebView2NavigationStartingEventArgs>("NavigationStartingEventArgs", 10),
      slot<ICoreWebView2NavigationStartingEventArgs>("get_Uri", 3,
                                                     [](auto* p) { p->get_Uri(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>(
          "get_IsUserInitiated", 4, [](auto* p) { p->get_IsUserInitiated(nullptr); }),
      slot<ICoreWebView2NavigationStartingEventArgs>("put_Cancel", 8,
                                                     [](auto* p) { p->put_Cancel(TRUE); }),

      count<ICoreWebView2NewWindowRequestedEventArgs>("NewWindowRequestedEventArgs", 11),
      slot<ICoreWebView2NewWindowRequestedEventArgs>("get_Uri", 3,
                                                     [](auto* p) { p->get_Uri(nullptr); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>("put_Handled", 6,
                                                     [](auto* p) { p->put_Handled(TRUE); }),
      slot<ICoreWebView2NewWindowRequestedEventArgs>(
          "get_IsUserInitiated", 8, [](auto* p) { p->get_IsUserInitiated(nullptr); }),

      count<ICoreWebView2PermissionRequestedEventArgs>("PermissionRequestedEventArgs", 9),
      slot<ICoreWebView2PermissionRequestedEventArgs>("put_State", 7,
                                                      [](auto* p) { p->put_State(0); }),

      count<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>("EnvironmentCompleted", 4),
      count<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>("ControllerCompleted", 4),
      count<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>("ScriptAdded", 4),
      count<ICoreWebView2WebResourceRequestedEventHandler>("WebResourceRequested", 4),
      count<ICoreWebView2WebMessageReceivedEventHandler>("WebMessageReceived", 4),
      count<ICoreWebView2NavigationStartingEventHandler>("NavigationStarting", 4),
      count<ICoreWebView2NewWindowRequestedEventHandler>("NewWindowRequested", 4),
      count<ICoreWebView2PermissionRequestedEventHandler>("PermissionRequested", 4),
      count<ICoreWebView2ContentLoadingEventHandler>("ContentLoading", 4),
      count<ICoreWebView2ProcessFailedEventHandler>("ProcessFailed", 4),
      count<ICoreWebView2ProcessFailedEventArgs>("ProcessFailedEventArgs", 4),
      slot<ICoreWebView2ProcessFailedEventArgs>("get_ProcessFailedKind", 3,
                                                [](auto* p) { p->get_ProcessFailedKind(nullptr); }),
      slot<ICoreWebView2WebMessageReceivedEventHandler>(
          "handler Invoke", 3, [](auto* p) { p->Invoke(nullptr, nullptr); }),

      count<ICoreWebView2CustomSchemeRegistration>("CustomSchemeRegistration", 10),
      slot<ICoreWebView2CustomSchemeRegistration>("get_SchemeName", 3,
                                                  [](auto* p) { p->get_SchemeName(nullptr); }),
      slot<ICoreWebView2CustomSchemeRegistration>(
          "GetAllowedOrigins", 6, [](auto* p) { p->GetAllowedOrigins(nullptr, nullptr); }),
      slot<ICoreWebView2CustomSchemeRegistration>(
          "put_HasAuthorityComponent", 9, [](auto* p) { p->put_HasAuthorityComponent(TRUE); }),

      count<ICoreWebView2EnvironmentOptions>("EnvironmentOptions", 11),
      slot<ICoreWebView2EnvironmentOptions>("get_Language", 5,
                                            [](auto* p) { p->get_Language(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "get_TargetCompatibleBrowserVersion", 7,
          [](auto* p) { p->get_TargetCompatibleBrowserVersion(nullptr); }),
      slot<ICoreWebView2EnvironmentOptions>(
          "put_AllowSingleSignOnUsingOSPrimaryAccount", 10,
          [](auto* p) { p->put_AllowSingleSignOnUsingOSPrimaryAccount(FALSE); }),
      count<ICoreWebView2EnvironmentOptions4>("EnvironmentOptions4", 5),
      slot<ICoreWebView2EnvironmentOptions4>(
          "GetCustomSchemeRegistrations", 3,
          [](auto* p) { p->GetCustomSchemeRegistrations(nullptr, nullptr); }),
      slot<ICoreWebView2EnvironmentOptions4>(
          "SetCustomSchemeRegistrations", 4,
          [](auto* p) { p->SetCustomSchemeRegistrations(0, nullptr); }),
  };
  // Each measurement resets lastSlot, makes its call and reads the slot reached; the method name
  // labels a mismatch.
  for (const auto& expected : cases) {
    EXPECT_EQ(expected.measured(), expected.slot) << expected.method;
  }
}

}  // namespace
}  // namespace sevaro::platform::windows::webview2
