# The Windows back ends (included by src/CMakeLists.txt): Credential Manager,
# a named mutex with a message window, the notification-area icon, WinHTTP and
# the installer start for updates, and Win32 + WebView2 for the window, the web
# view and the event loop.
