# The Windows back ends (included by src/CMakeLists.txt): Credential Manager,
# a named mutex with a message window, the notification-area icon, WinHTTP and
# the installer start for updates, and Win32 + WebView2 for the window, the web
# view and the event loop.

# Each folder under platform/windows/ is one module, in the namespace
# sevaro::platform::windows::<folder>.
set(windows_dir platform/windows)

sevaro_module(sevaro_windows_text FOLDER ${windows_dir}/text
  SOURCES ${windows_dir}/text/wide_text.cpp)

sevaro_module(sevaro_windows_credential_manager FOLDER ${windows_dir}/credential_manager
  SOURCES ${windows_dir}/credential_manager/windows_credential_store.cpp
  USES credential ${windows_dir}/text
  LINKS sevaro_credential sevaro_windows_text advapi32)

sevaro_module(sevaro_windows_instance FOLDER ${windows_dir}/instance
  SOURCES ${windows_dir}/instance/windows_instance_guard.cpp
  USES single_instance ${windows_dir}/text ${windows_dir}/win32/window_owner.h
  LINKS sevaro_single_instance sevaro_windows_text user32 shell32)

sevaro_module(sevaro_windows_tray_icon FOLDER ${windows_dir}/tray_icon
  SOURCES ${windows_dir}/tray_icon/balloon_notifier.cpp ${windows_dir}/tray_icon/windows_tray.cpp
  USES desktop tray ${windows_dir}/text ${windows_dir}/win32/window_owner.h
  LINKS sevaro_desktop sevaro_tray sevaro_windows_text user32 shell32)

sevaro_module(sevaro_windows_win32 FOLDER ${windows_dir}/win32
  SOURCES ${windows_dir}/win32/message_loop.cpp ${windows_dir}/win32/win32_main_window.cpp
  USES app ${windows_dir}/text
  LINKS sevaro_app sevaro_windows_text dwmapi)

# WebView2: the runtime's loader, our declarations of its interfaces and the
# page of the main window.
sevaro_text_resource(bridge_transport_cpp sevaro::platform::windows::webview2
                     kBridgeTransportScript platform/windows/webview2/bridge_transport.js)
sevaro_module(sevaro_windows_webview2 FOLDER ${windows_dir}/webview2
  SOURCES ${windows_dir}/webview2/dev_trust.cpp ${windows_dir}/webview2/environment_creation.cpp
          ${windows_dir}/webview2/environment_options.cpp ${windows_dir}/webview2/page_rules.cpp
          ${windows_dir}/webview2/runtime_loader.cpp ${windows_dir}/webview2/text.cpp
          ${windows_dir}/webview2/web_view_page.cpp ${bridge_transport_cpp}
  USES app assets bridge ${windows_dir}/text ${windows_dir}/runtime_search
  LINKS sevaro_app sevaro_bridge sevaro_assets sevaro_windows_text sevaro_windows_runtime_search
        ole32 shell32 shlwapi advapi32 crypt32 version uuid)

sevaro_module(sevaro_windows_update FOLDER ${windows_dir}/update
  SOURCES ${windows_dir}/update/shell_installer.cpp ${windows_dir}/update/update_target.cpp
          ${windows_dir}/update/winhttp_client.cpp
  USES updater ${windows_dir}/text
  LINKS sevaro_updater sevaro_windows_text winhttp crypt32 shell32 ole32)

sevaro_module(sevaro_windows_host FOLDER ${windows_dir}/host
  SOURCES ${windows_dir}/host/desktop_dialogs.cpp ${windows_dir}/host/win32_platform.cpp
          ${windows_dir}/host/web_view_content.cpp
  USES app desktop updater platform/platform_factory.h ${windows_dir}/win32 ${windows_dir}/webview2
       ${windows_dir}/credential_manager ${windows_dir}/instance ${windows_dir}/text
       ${windows_dir}/tray_icon ${windows_dir}/update single_instance tray credential
       build_config.h
  LINKS sevaro_windows_win32 sevaro_windows_webview2 sevaro_windows_credential_manager
        sevaro_windows_instance sevaro_windows_tray_icon sevaro_windows_update sevaro_build_config
        ole32 comdlg32)

# The program: icon, manifest (per-monitor DPI, UTF-8 code page) and version
# as resources; one statically linked file.
set(SEVARO_ICON_FILE "${CMAKE_SOURCE_DIR}/assets/icons/sevaro.ico")
set(SEVARO_PRODUCT_NAME "${PROJECT_NAME}")
set(SEVARO_IDENTIFIER "com.kelvantor.sevarodesk")
set(SEVARO_MANIFEST_FILE "${generated}/sevaro.exe.manifest")
configure_file(platform/windows/host/sevaro.exe.manifest.in "${SEVARO_MANIFEST_FILE}" @ONLY)
configure_file(platform/windows/host/sevaro.rc.in "${generated}/sevaro.rc" @ONLY)
add_executable(sevaro WIN32 main.cpp "${generated}/sevaro.rc")
target_link_libraries(sevaro PRIVATE sevaro_windows_host sevaro_embedded_assets
                                     sevaro_embedded_icon sevaro_build_config)
target_link_options(sevaro PRIVATE $<$<CONFIG:Release>:-s>)  # no symbols in the shipped program
