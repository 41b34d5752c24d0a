# scripts/package, then what a user does with what it makes. The Debian
# package is installed on this machine, the installed qrb runs from another
# folder on a conformance stream, and the package is removed again, leaving
# none of its files. The Windows zip is unpacked into an empty folder; its
# qrb.exe runs there under wine, names the zip's qrb.dll as its module, and
# gives the native build's results (the tool's comparison tests).
part_package() {
  ensure_packages "${NATIVE_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}"
  local log="$ROOT/build/package.log"
  mkdir -p "$ROOT/build"
  if ! "$ROOT/scripts/package" > "$log" 2>&1; then
    tail -40 "$log"
    echo "package: scripts/package failed (build/package.log)" >> "$SUMMARY_FILE"
    return 1
  fi
  local status=0
  package_deb_check || status=1
  package_zip_check || status=1
  [ $status -eq 0 ] && echo "package: the .deb installs, runs and goes; the zip runs under wine" >> "$SUMMARY_FILE"
  return $status
}

package_problem() { echo "package: $*" >&2; echo "package: $*" >> "$SUMMARY_FILE"; }

package_deb_check() {
  local deb
  deb="$(ls "$ROOT"/dist/qrb_*.deb)"
  if dpkg-query -W -f='${Status}' qrb 2>/dev/null | grep -q "installed"; then
    package_problem "a qrb package is installed on this machine already; the test leaves it alone"
    return 1
  fi
  dpkg -i "$deb" >/dev/null || { package_problem "dpkg -i $deb failed"; return 1; }
  local status=0 work
  work="$(mktemp -d)"
  local built="$ROOT/build/package-linux/bin/qrb"
  local vector="$ROOT/tests/data/vectors/l3-si_huff.bit"
  if ! (cd "$work" && qrb wrap "$vector" -o huff.qrb && qrb info --json huff.qrb > info.json &&
        qrb decode huff.qrb -o huff.wav && qrb plot huff.qrb -o huff.png && qrb module --json > module.json); then
    package_problem "the installed qrb failed in $work"
    status=1
  else
    [ "$(command -v qrb)" = /usr/bin/qrb ] || { package_problem "qrb is not /usr/bin/qrb"; status=1; }
    grep -q '"module": "/usr/lib/qrb/libqrb.so"' "$work/module.json" ||
      { package_problem "the installed qrb loads no /usr/lib/qrb/libqrb.so"; status=1; }
    (cd "$work" && "$built" info --json huff.qrb | cmp -s - info.json) ||
      { package_problem "the installed qrb's info differs from the build's"; status=1; }
    "$built" decode "$work/huff.qrb" -o "$work/built.wav" && cmp -s "$work/huff.wav" "$work/built.wav" ||
      { package_problem "the installed qrb decodes otherwise than the build"; status=1; }
    [ "$(head -c 8 "$work/huff.png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
      { package_problem "the installed qrb's plot is no PNG"; status=1; }
    [ "$(man -w qrb 2>/dev/null)" = /usr/share/man/man1/qrb.1.gz ] || { package_problem "man finds no qrb(1)"; status=1; }
  fi
  rm -rf "$work"
  local files
  files="$(dpkg -L qrb | while read -r f; do [ -f "$f" ] && echo "$f"; done)"
  dpkg -r qrb >/dev/null || { package_problem "dpkg -r qrb failed"; return 1; }
  for f in $files; do [ -e "$f" ] && { package_problem "$f is left after dpkg -r"; status=1; }; done
  [ -d /usr/lib/qrb ] && { package_problem "/usr/lib/qrb is left after dpkg -r"; status=1; }
  return $status
}

package_zip_check() {
  local zip folder prefix="$ROOT/build/package-windows/wineprefix"
  zip="$(ls "$ROOT"/dist/qrb-*-win32.zip)"
  folder="$(mktemp -d)"
  unzip -q "$zip" -d "$folder"
  local dir
  dir="$(echo "$folder"/qrb-*-win32)"
  windows_prefix "$prefix" || return 1
  local program="$folder/qrb-zip"
  printf '#!/bin/sh\nWINEPREFIX=%q WINEDEBUG=-all exec wine %q "$@"\n' "$prefix" "$dir/qrb.exe" > "$program"
  chmod +x "$program"
  local status=0 expected
  package_zip_readme_check "$dir" || status=1
  expected="$(WINEPREFIX="$prefix" WINEDEBUG=-all winepath -w "$dir/qrb.dll" | tr -d '\r')"
  "$program" module --json | tr -d '\r' | grep -qF "\"module\": \"${expected//\\/\\\\}\"" ||
    { package_problem "the zip's qrb.exe does not load the zip's qrb.dll ($expected)"; status=1; }
  # The comparison tests of the native build, against the zip's program.
  local native="$ROOT/build/native-asan"
  cmake -S "$ROOT" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=ON >/dev/null &&
    cmake --build "$native" -j "$JOBS" --target qrb_tool_tests >/dev/null || return 1
  (cd "$native/bin" && QRB_TOOL_PROGRAM="$program" ASAN_OPTIONS=detect_leaks=1 ./qrb_tool_tests \
     --gtest_filter='ToolParity.*' --gtest_brief=1) || { package_problem "the zip's qrb.exe gives other results"; status=1; }
  WINEPREFIX="$prefix" wineserver -w || true
  rm -rf "$folder"
  return $status
}

# The zip's README.txt is the short one for Windows users, every line ended
# by CR LF; the developer's README.md stays out; the licence texts are in.
package_zip_readme_check() {
  local dir="$1" readme="$1/README.txt" status=0
  [ -f "$readme" ] || { package_problem "the zip holds no README.txt"; return 1; }
  [ -e "$dir/README.md" ] && { package_problem "the zip holds the developer's README.md"; status=1; }
  local lines crlf
  lines="$(wc -l < "$readme")"
  crlf="$(grep -c $'\r$' "$readme" || true)"
  [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] && [ "$(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
    { package_problem "README.txt has lines not ended by CR LF ($crlf of $lines)"; status=1; }
  grep -qF 'for %f in (*.wav) do qrb encode "%f" -o "%~nf.qrb"' "$readme" ||
    { package_problem "README.txt has no cmd recipe"; status=1; }
  grep -qF 'ForEach-Object -Parallel' "$readme" || { package_problem "README.txt has no PowerShell recipe"; status=1; }
  [ -n "$(find "$dir/licenses" -type f 2>/dev/null | head -1)" ] || { package_problem "the zip holds no licence texts"; status=1; }
  return $status
}
