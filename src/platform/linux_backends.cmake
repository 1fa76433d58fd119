# The Linux back ends (included by src/CMakeLists.txt): the Secret Service for
# credentials, a StatusNotifierItem or XEmbed tray icon, a lock-file guard and
# GTK 3 + WebKitGTK for the window, the web view and the event loop.

pkg_check_modules(GTK REQUIRED IMPORTED_TARGET gtk+-3.0)
pkg_check_modules(WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET libsecret-1)
pkg_get_variable(WEBKIT_LIBDIR webkit2gtk-4.1 libdir)
sevaro_text_resource(bridge_world_cpp sevaro::platform::gtk kBridgeWorldScript
                     platform/gtk/bridge_world.js)

sevaro_module(sevaro_secret_service FOLDER platform/secret_service
  SOURCES platform/secret_service/secret_service_store.cpp
  USES credential platform/glib
  LINKS sevaro_credential PkgConfig::LIBSECRET)

pkg_check_modules(DBUSMENU REQUIRED IMPORTED_TARGET dbusmenu-glib-0.4)
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)
sevaro_module(sevaro_linux_tray FOLDER platform/linux_tray
  SOURCES platform/linux_tray/linux_tray.cpp platform/linux_tray/status_notifier_item.cpp
          platform/linux_tray/xembed_icon.cpp
  USES tray platform/glib
  LINKS sevaro_tray PkgConfig::GTK PkgConfig::DBUSMENU PkgConfig::X11)

pkg_check_modules(GLIB REQUIRED IMPORTED_TARGET glib-2.0)
sevaro_module(sevaro_unix_instance FOLDER platform/unix_instance
  SOURCES platform/unix_instance/unix_instance_guard.cpp
  USES single_instance
  LINKS sevaro_single_instance PkgConfig::GLIB)

sevaro_module(sevaro_gtk FOLDER platform/gtk
  SOURCES platform/gtk/dev_trust.cpp platform/gtk/gtk_main_window.cpp
          platform/gtk/gtk_platform.cpp platform/gtk/stack_thread.cpp platform/gtk/web_content.cpp
          ${bridge_world_cpp}
  USES app bridge credential updater platform/glib platform/linux platform/linux_tray
       platform/secret_service platform/unix_instance platform/platform_factory.h single_instance
       tray build_config.h
  LINKS sevaro_app sevaro_linux_tray sevaro_secret_service sevaro_unix_instance
        sevaro_updater_linux sevaro_build_config PkgConfig::GTK PkgConfig::WEBKIT)
target_compile_definitions(sevaro_gtk PRIVATE
  SEVARO_WEBKIT_EXEC_DIR="${WEBKIT_LIBDIR}/webkit2gtk-4.1")

add_executable(sevaro main.cpp)
target_link_libraries(sevaro PRIVATE sevaro_gtk sevaro_embedded_assets sevaro_embedded_icon
                                     sevaro_build_config)

# Installing on Linux (cmake --install build --prefix ~/.local): the program, its
# desktop entry and its icon in the hicolor theme, all under the identifier's name.
include(GNUInstallDirs)
install(TARGETS sevaro RUNTIME DESTINATION "${CMAKE_INSTALL_BINDIR}")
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
