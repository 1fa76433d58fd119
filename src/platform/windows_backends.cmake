# The Windows back ends (included by src/CMakeLists.txt): Credential Manager,
# a named mutex with a message window, the notification-area icon, WinHTTP and
# the installer start for updates, and Win32 + WebView2 for the window, the web
# view and the event loop.

# Every Windows module speaks UTF-16 to the system and targets Windows 10.
set(sevaro_windows_definitions UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX
    _WIN32_WINNT=0x0A00 WINVER=0x0A00)

sevaro_module(sevaro_windows_text FOLDER platform/windows_text
  SOURCES platform/windows_text/wide_text.cpp)
target_compile_definitions(sevaro_windows_text PUBLIC ${sevaro_windows_definitions})

sevaro_module(sevaro_win32 FOLDER platform/win32
  SOURCES platform/win32/message_loop.cpp platform/win32/win32_main_window.cpp
  USES app platform/windows_text
  LINKS sevaro_app sevaro_windows_text dwmapi)

# The platform: the message loop, the main window and the web view in it, and
# every back end above, wired for the app.
# (The web view's module and the back ends' modules are declared above.)
