# The module's real target: a 32-bit x86 Windows DLL, cross-built with
# MinGW-w64 and tested under wine together with the host kit's core and the
# tests that need no codec adapter. The host kit loads qrb.dll through
# LoadLibrary as the host does.
WINDOWS_PACKAGES=(cmake make googletest g++-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32)

part_windows() {
  ensure_packages "${WINDOWS_PACKAGES[@]}"
  local dir="$ROOT/build/windows"
  local prefix="$dir/wineprefix"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-mingw-i686.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_CODECS=OFF -DQRB_WINEPREFIX="$prefix" >/dev/null || return 1
  cmake --build "$dir" -j "$JOBS" || return 1
  windows_prefix "$prefix" || return 1
  WINEPREFIX="$prefix" WINEDEBUG=-all run_ctest windows "$dir"
  local rc=$?
  # Let the wine server of this prefix finish before the next part.
  WINEPREFIX="$prefix" wineserver -w || true
  return $rc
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
