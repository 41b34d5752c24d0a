# The libraries of a cross build from the folder a deps script built and
# printed (scripts/windows-deps, scripts/web-deps): qrb_deps_prefix(VAR)
# passes -DVAR=<folder> on to CMake's compile checks and looks there first
# for libraries, headers, packages and pkg-config files.
macro(qrb_deps_prefix var)
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ${var})
  if(${var})
    list(APPEND CMAKE_FIND_ROOT_PATH ${${var}})
    set(ENV{PKG_CONFIG_LIBDIR} ${${var}}/lib/pkgconfig)
    set(ENV{PKG_CONFIG_PATH} "")
  endif()
endmacro()
