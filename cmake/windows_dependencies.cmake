# What a Windows build takes from the build machine rather than from the
# mingw-w64 sysroot (included by the top-level CMakeLists.txt before any
# compile options are set, so that GoogleTest builds with its own).
if(SEVARO_BUILD_SERVICE)
  message(FATAL_ERROR "The reference service is built for Linux only: set SEVARO_BUILD_SERVICE=OFF.")
endif()

# Every Windows source speaks UTF-16 to the system, targets Windows 10, and
# takes the lean <windows.h> without its min/max macros.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00
                        WINVER=0x0A00)

# JSON for Modern C++ is header-only: its Debian headers serve as they are.
# Only its own folder is put on the include path, never /usr/include.
set(sevaro_host_headers "${CMAKE_BINARY_DIR}/host-headers")
file(MAKE_DIRECTORY "${sevaro_host_headers}")
file(CREATE_LINK /usr/include/nlohmann "${sevaro_host_headers}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
                      INTERFACE_INCLUDE_DIRECTORIES "${sevaro_host_headers}")

# GoogleTest from Debian's sources, built for Windows.
if(SEVARO_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
endif()
