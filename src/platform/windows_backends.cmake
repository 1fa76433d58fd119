# The Windows back ends (included by src/CMakeLists.txt): Credential Manager,
# a named mutex with a message window, the notification-area icon, WinHTTP and
# the installer start for updates, and Win32 + WebView2 for the window, the web
# view and the event loop.

# WebView2: the runtime's loader, our declarations of its interfaces and the
# page of the main window.
sevaro_text_resource(bridge_transport_cpp sevaro::platform::webview2 kBridgeTransportScript
                     platform/webview2/bridge_transport.js)
sevaro_module(sevaro_webview2 FOLDER platform/webview2
  SOURCES platform/webview2/environment_options.cpp platform/webview2/page_rules.cpp
          platform/webview2/runtime_loader.cpp platform/webview2/text.cpp
          platform/webview2/web_view_page.cpp ${bridge_transport_cpp}
  USES app assets bridge
  LINKS sevaro_app sevaro_bridge sevaro_assets ole32 shell32 shlwapi advapi32 uuid)
target_compile_definitions(sevaro_webview2 PUBLIC UNICODE _UNICODE)
