# The Windows back ends (included by src/CMakeLists.txt): Credential Manager,
# a named mutex with a message window, the notification-area icon, WinHTTP and
# the installer start for updates, and Win32 + WebView2 for the window, the web
# view and the event loop.

sevaro_module(sevaro_windows_update FOLDER platform/windows_update
  SOURCES platform/windows_update/shell_installer.cpp platform/windows_update/update_target.cpp
          platform/windows_update/winhttp_client.cpp platform/windows_update/windows_text.cpp
  USES updater
  LINKS sevaro_updater winhttp shell32 ole32)
target_compile_definitions(sevaro_windows_update PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
