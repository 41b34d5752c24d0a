# The module's real target, a 32-bit x86 Windows DLL, and the qrb command
# line for Windows beside it: cross-built with MinGW-w64 with the codec
# adapters and the libraries scripts/windows-deps builds (cached outside the
# checkout), and tested under wine: unit, module, codec and fault tests, and
# then the tool's tests from the native build against qrb.exe (label
# tool-windows). The host kit loads qrb.dll through LoadLibrary as the host
# does.
WINDOWS_PACKAGES=(cmake make googletest g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32)

part_windows() {
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  local deps
  deps="$("$ROOT/scripts/windows-deps")" || return 1
  local dir="$ROOT/build/windows"
  local prefix="$dir/wineprefix"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_CODECS=ON -DQRB_WINDOWS_DEPS="$deps" -DQRB_WINEPREFIX="$prefix" \
    >/dev/null || return 1
  cmake --build "$dir" -j "$JOBS" || return 1
  windows_prefix "$prefix" || return 1
  local rc=0
  WINEPREFIX="$prefix" WINEDEBUG=-all run_ctest windows "$dir" || rc=1
  windows_tool_tests "$dir" "$prefix" || rc=1
  # Let the wine server of this prefix finish before the next part.
  WINEPREFIX="$prefix" wineserver -w || true
  return $rc
}

# The tool's tests run on this machine: the native build (as the native part
# configures it) drives the Windows build's qrb.exe through wine.
windows_tool_tests() {
  local windows="$1" prefix="$2"
  local native="$ROOT/build/native-asan"
  ensure_packages "${NATIVE_PACKAGES[@]}"
  cmake -S "$ROOT" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=ON \
    -DQRB_WINDOWS_TOOL_DIR="$windows/bin" -DQRB_WINDOWS_TOOL_PREFIX="$prefix" >/dev/null || return 1
  cmake --build "$native" -j "$JOBS" --target qrb_tool_tests || return 1
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest windows-tool "$native" -L tool-windows
}

# Makes the wine prefix once per build folder, before tests run side by side
# in it. Mono and Gecko are not needed and are not offered.
windows_prefix() {
  local prefix="$1"
  local stamp="$prefix/.qrb-ready"
  [ -f "$stamp" ] && return 0
  local started=$SECONDS
  mkdir -p "$prefix"
  if ! WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1; then
    echo "windows: wineboot failed in $prefix" >&2
    return 1
  fi
  WINEPREFIX="$prefix" wineserver -w
  touch "$stamp"
  echo "windows: wine prefix made in $((SECONDS - started)) s"
}
