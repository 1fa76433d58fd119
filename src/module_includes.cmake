# Checks the includes of one module of the host (run by the build, see
# sevaro_module in CMakeLists.txt):
#   - a quoted include names the module itself or a module it USES (a folder such
#     as "credential", or one header such as "platform/platform_factory.h");
#   - a portable module includes, between angle brackets, only the standard library
#     and the libraries it names, and never asks which platform it is built for.
# cmake -DMODULE=<name> -DUSES=<list> -DPORTABLE=<ON|OFF> -DLIBRARIES=<prefixes>
#       -DFILES=<list> -DSTAMP=<file> -P module_includes.cmake

set(problems "")
foreach(file IN LISTS FILES)
  file(STRINGS "${file}" directives REGEX "^[ \t]*#[ \t]*(include|if|ifdef|ifndef|elif)")
  foreach(line IN LISTS directives)
    if(line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(header "${CMAKE_MATCH_1}")
      set(allowed OFF)
      foreach(use IN LISTS USES)
        string(LENGTH "${use}/" length)
        string(SUBSTRING "${header}" 0 ${length} head)
        if(header STREQUAL use OR head STREQUAL "${use}/")
          set(allowed ON)
        endif()
      endforeach()
      if(NOT allowed)
        string(APPEND problems "\n  ${file}: \"${header}\" is outside what ${MODULE} may use (${USES})")
      endif()
    elseif(PORTABLE AND line MATCHES "#[ \t]*include[ \t]*<([^>]+)>")
      set(header "${CMAKE_MATCH_1}")
      set(allowed OFF)
      if(NOT header MATCHES "[./]")
        set(allowed ON)  # a standard library header
      endif()
      foreach(library IN LISTS LIBRARIES)
        string(LENGTH "${library}" length)
        string(SUBSTRING "${header}" 0 ${length} head)
        if(head STREQUAL library)
          set(allowed ON)
        endif()
      endforeach()
      if(NOT allowed)
        string(APPEND problems "\n  ${file}: <${header}> is not a header the portable ${MODULE} may include")
      endif()
    elseif(PORTABLE AND line MATCHES "(_WIN32|_WIN64|_MSC_VER|__linux__|__unix__|__APPLE__|G_OS_)")
      string(APPEND problems "\n  ${file}: \"${line}\" asks for a platform; that is the back ends' job")
    endif()
  endforeach()
endforeach()

if(problems)
  message(FATAL_ERROR "Module ${MODULE} breaks the direction of dependencies:${problems}")
endif()
file(TOUCH "${STAMP}")
