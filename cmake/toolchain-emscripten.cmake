# The engine of the web page: the qrb command line compiled to WebAssembly
# with Debian's Emscripten, the module linked into it (the loader's web seam
# hands out its entry points), without the plot renderer and the tests
# (the top CMakeLists.txt leaves out what WebAssembly cannot load).
# -DQRB_WEB_DEPS=<the folder scripts/web-deps prints> names its libraries.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# WebAssembly's vector instructions where the compiler finds loops for
# them, and C++ exceptions as WebAssembly's own rather than calls through
# JavaScript: the browsers of today have both.
set(CMAKE_C_FLAGS_INIT "-msimd128")
set(CMAKE_CXX_FLAGS_INIT "-msimd128 -fwasm-exceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fwasm-exceptions")

set(QRB_TESTS OFF CACHE BOOL "The tests")

include(${CMAKE_CURRENT_LIST_DIR}/deps_prefix.cmake)
qrb_deps_prefix(QRB_WEB_DEPS)
