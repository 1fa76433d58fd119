# The Windows back ends (included by src/CMakeLists.txt): Credential Manager,
# a named mutex with a message window, the notification-area icon, WinHTTP and
# the installer start for updates, and Win32 + WebView2 for the window, the web
# view and the event loop.

sevaro_module(sevaro_windows_text FOLDER platform/windows_text
  SOURCES platform/windows_text/wide_text.cpp)

sevaro_module(sevaro_windows_credential FOLDER platform/windows_credential
  SOURCES platform/windows_credential/windows_credential_store.cpp
  USES credential platform/windows_text
  LINKS sevaro_credential sevaro_windows_text advapi32)

sevaro_module(sevaro_windows_instance FOLDER platform/windows_instance
  SOURCES platform/windows_instance/windows_instance_guard.cpp
  USES single_instance platform/windows_text
  LINKS sevaro_single_instance sevaro_windows_text user32 shell32)

sevaro_module(sevaro_windows_tray FOLDER platform/windows_tray
  SOURCES platform/windows_tray/windows_tray.cpp
  USES tray platform/windows_text
  LINKS sevaro_tray sevaro_windows_text user32 shell32)

sevaro_module(sevaro_win32 FOLDER platform/win32
  SOURCES platform/win32/message_loop.cpp platform/win32/win32_main_window.cpp
  USES app platform/windows_text
  LINKS sevaro_app sevaro_windows_text dwmapi)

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
