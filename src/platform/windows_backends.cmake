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
  USES single_instance platform/windows_text platform/win32/window_owner.h
  LINKS sevaro_single_instance sevaro_windows_text user32 shell32)

sevaro_module(sevaro_windows_tray FOLDER platform/windows_tray
  SOURCES platform/windows_tray/windows_tray.cpp
  USES tray platform/windows_text platform/win32/window_owner.h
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
  USES app assets bridge platform/windows_text
  LINKS sevaro_app sevaro_bridge sevaro_assets sevaro_windows_text ole32 shell32 shlwapi advapi32 uuid)

sevaro_module(sevaro_windows_update FOLDER platform/windows_update
  SOURCES platform/windows_update/shell_installer.cpp platform/windows_update/update_target.cpp
          platform/windows_update/winhttp_client.cpp
  USES updater platform/windows_text
  LINKS sevaro_updater sevaro_windows_text winhttp shell32 ole32)

sevaro_module(sevaro_windows_host FOLDER platform/windows_host
  SOURCES platform/windows_host/win32_platform.cpp platform/windows_host/web_view_content.cpp
  USES app updater platform/platform_factory.h platform/win32 platform/webview2
       platform/windows_credential platform/windows_instance platform/windows_text
       platform/windows_tray platform/windows_update single_instance tray credential
  LINKS sevaro_win32 sevaro_webview2 sevaro_windows_credential sevaro_windows_instance
        sevaro_windows_tray sevaro_windows_update ole32)

# The program: icon, manifest (per-monitor DPI, UTF-8 code page) and version
# as resources; one statically linked file.
set(SEVARO_ICON_FILE "${CMAKE_SOURCE_DIR}/assets/icons/sevaro.ico")
set(SEVARO_PRODUCT_NAME "${PROJECT_NAME}")
set(SEVARO_IDENTIFIER "com.kelvantor.sevarodesk")
set(SEVARO_MANIFEST_FILE "${generated}/sevaro.exe.manifest")
configure_file(platform/windows_host/sevaro.exe.manifest.in "${SEVARO_MANIFEST_FILE}" @ONLY)
configure_file(platform/windows_host/sevaro.rc.in "${generated}/sevaro.rc" @ONLY)
add_executable(sevaro WIN32 main.cpp "${generated}/sevaro.rc")
target_link_libraries(sevaro PRIVATE sevaro_windows_host sevaro_embedded_assets
                                     sevaro_embedded_icon sevaro_build_config)
target_link_options(sevaro PRIVATE $<$<CONFIG:Release>:-s>)  # no symbols in the shipped program
