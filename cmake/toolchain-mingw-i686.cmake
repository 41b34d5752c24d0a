# Cross build for the module's real target: 32-bit x86 Windows, with the
# MinGW-w64 compilers of the win32 thread model (its runtime links
# statically), and wine to run what the build produces. Not the posix model:
# its winpthreads, linked into the DLL, takes a TLS index the first time any
# of its functions runs (the C++ runtime's start-up does) and never gives it
# back, so each load and free of the module costs the host process one of its
# few TLS slots until a load aborts the process.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(QRB_MINGW_TRIPLE i686-w64-mingw32)
set(CMAKE_C_COMPILER ${QRB_MINGW_TRIPLE}-gcc-win32)
set(CMAKE_CXX_COMPILER ${QRB_MINGW_TRIPLE}-g++-win32)
set(CMAKE_RC_COMPILER ${QRB_MINGW_TRIPLE}-windres)
set(CMAKE_OBJDUMP ${QRB_MINGW_TRIPLE}-objdump)

set(CMAKE_FIND_ROOT_PATH /usr/${QRB_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program and library carries its language runtime, so wine needs no
# MinGW DLLs beside them and the module imports only Windows system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(QRB_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${QRB_WINE})

# The libraries of the codec adapters and the tool, built by
# scripts/windows-deps: -DQRB_WINDOWS_DEPS=<the folder it prints>.
include(${CMAKE_CURRENT_LIST_DIR}/deps_prefix.cmake)
qrb_deps_prefix(QRB_WINDOWS_DEPS)
