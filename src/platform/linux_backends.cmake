# The Linux back ends (included by src/CMakeLists.txt): the Secret Service for
# credentials, a StatusNotifierItem or XEmbed tray icon, a lock-file guard,
# libcurl and in-place replacement of the program for updates, and GTK 3 +
# WebKitGTK for the window, the web view and the event loop.

pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_get_variable(WEBKIT_LIBDIR webkit2gtk-4.1 libdir)
sevaro_text_resource(bridge_world_cpp sevaro::platform::linux_os::gtk kBridgeWorldScript
                     platform/linux/gtk/bridge_world.js)

# Each folder under platform/linux/ is one module, in the namespace
# sevaro::platform::linux_os::<folder> (`linux` itself is a predefined macro
# under the GNU dialects of C++). glib/ holds headers only.
set(linux_dir platform/linux)

sevaro_module(sevaro_linux_secret_service FOLDER ${linux_dir}/secret_service
  SOURCES ${linux_dir}/secret_service/secret_service_store.cpp
  USES credential ${linux_dir}/glib
  LINKS sevaro_credential PkgConfig::LIBSECRET)

pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
sevaro_module(sevaro_linux_tray_icon FOLDER ${linux_dir}/tray_icon
  SOURCES ${linux_dir}/tray_icon/linux_tray.cpp ${linux_dir}/tray_icon/status_notifier_item.cpp
          ${linux_dir}/tray_icon/xembed_icon.cpp
  USES tray ${linux_dir}/glib
  LINKS sevaro_tray PkgConfig::GTK PkgConfig::DBUSMENU PkgConfig::X11)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
pkg_check_modules(GIO REQUIRED IMPORTED_TARGET gio-2.0)
sevaro_module(sevaro_linux_notifications FOLDER ${linux_dir}/notifications
  SOURCES ${linux_dir}/notifications/freedesktop_notifier.cpp
  USES desktop ${linux_dir}/glib
  LINKS sevaro_desktop PkgConfig::GIO)

# The later start's side of the guard, without GLib: the launcher uses it too.
sevaro_module(sevaro_linux_instance_client FOLDER ${linux_dir}/instance_client
  SOURCES ${linux_dir}/instance_client/unix_handover_client.cpp
  USES single_instance
  LINKS sevaro_single_instance)

sevaro_module(sevaro_linux_instance FOLDER ${linux_dir}/instance
  SOURCES ${linux_dir}/instance/unix_instance_guard.cpp
  USES single_instance ${linux_dir}/instance_client
  LINKS sevaro_linux_instance_client PkgConfig::GLIB)

sevaro_module(sevaro_linux_launcher FOLDER ${linux_dir}/launcher
  SOURCES ${linux_dir}/launcher/launcher.cpp
  USES single_instance ${linux_dir}/instance_client
  LINKS sevaro_linux_instance_client)

# Updates: downloads through libcurl, the running executable replaced in place.
find_package(CURL REQUIRED)
sevaro_module(sevaro_linux_update FOLDER ${linux_dir}/update
  SOURCES ${linux_dir}/update/curl_https_client.cpp ${linux_dir}/update/executable_installer.cpp
  USES updater
  LINKS sevaro_updater CURL::libcurl)
target_compile_definitions(sevaro_linux_update PRIVATE
  SEVARO_UPDATE_ARCH="${CMAKE_SYSTEM_PROCESSOR}")

sevaro_module(sevaro_linux_gtk FOLDER ${linux_dir}/gtk
  SOURCES ${linux_dir}/gtk/desktop_dialogs.cpp ${linux_dir}/gtk/dev_trust.cpp
          ${linux_dir}/gtk/gtk_main_window.cpp
          ${linux_dir}/gtk/gtk_platform.cpp ${linux_dir}/gtk/stack_thread.cpp
          ${linux_dir}/gtk/web_content.cpp ${bridge_world_cpp}
  USES app bridge credential desktop updater ${linux_dir}/glib ${linux_dir}/instance
       ${linux_dir}/notifications
       ${linux_dir}/secret_service ${linux_dir}/tray_icon ${linux_dir}/update
       platform/platform_factory.h single_instance tray build_config.h
  LINKS sevaro_app sevaro_linux_instance sevaro_linux_notifications sevaro_linux_secret_service
        sevaro_linux_tray_icon
        sevaro_linux_update sevaro_build_config PkgConfig::GTK PkgConfig::WEBKIT)
target_compile_definitions(sevaro_linux_gtk PRIVATE
  SEVARO_WEBKIT_EXEC_DIR="${WEBKIT_LIBDIR}/webkit2gtk-4.1")

# Two programs side by side: `sevaro`, the one users start, which links no
# desktop library so that a later start reaches the running instance at once,
# and `sevaro-desktop`, the whole host, which it replaces itself with otherwise.
# The desktop program also runs on its own (with the same guard): it is what an
# update package holds.
add_executable(sevaro-desktop ${SEVARO_PROGRAM_SCOPE} main.cpp)
target_link_libraries(sevaro-desktop PRIVATE sevaro_linux_gtk sevaro_embedded_assets
                                             sevaro_embedded_icon sevaro_build_config)
add_executable(sevaro ${SEVARO_PROGRAM_SCOPE} launcher_main.cpp)
target_link_libraries(sevaro PRIVATE sevaro_linux_launcher sevaro_build_config)
add_dependencies(sevaro sevaro-desktop)

# Installing on Linux (cmake --install build --prefix ~/.local; scripts/package-linux
# installs the release build under /usr into the Debian package): the programs, their
# desktop entry, the icon in the hicolor theme and the AppStream metadata, all under
# the identifier's name.
include(GNUInstallDirs)
install(TARGETS sevaro sevaro-desktop RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
install(FILES "${CMAKE_SOURCE_DIR}/assets/com.kelvantor.sevarodesk.desktop"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/applications")
foreach(size 16 24 32 48 64 128 256)
  install(FILES "${CMAKE_SOURCE_DIR}/assets/icons/sevaro-${size}.png"
          DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps"
          RENAME com.kelvantor.sevarodesk.png)
endforeach()
install(FILES "${CMAKE_SOURCE_DIR}/assets/icons/sevaro.svg"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps"
        RENAME com.kelvantor.sevarodesk.svg)
install(FILES "${CMAKE_SOURCE_DIR}/packaging/linux/com.kelvantor.sevarodesk.metainfo.xml"
        DESTINATION "${CMAKE_INSTALL_DATADIR}/metainfo")
