# Cross-compiling the Windows x64 host with Debian's mingw-w64 (posix threads,
# for std::thread and std::jthread). The C libraries Debian does not ship for
# Windows come from scripts/windows-libraries (.local/windows/prefix).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(mingw_triplet x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

get_filename_component(sevaro_windows_prefix "${CMAKE_CURRENT_LIST_DIR}/../.local/windows/prefix"
                       ABSOLUTE)
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet} "${sevaro_windows_prefix}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config answers for the Windows libraries only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR}
    "${sevaro_windows_prefix}/lib/pkgconfig:/usr/${mingw_triplet}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Tests run under Wine (scripts/test/windows sets up its prefix and display).
set(CMAKE_CROSSCOMPILING_EMULATOR wine)

# zlib from Debian's libz-mingw-w64-dev, linked in.
set(ZLIB_USE_STATIC_LIBS ON)

# One program that imports only system DLLs: the C and C++ runtimes and
# winpthread are linked in.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
