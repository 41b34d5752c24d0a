# The engine and the page in a real browser: scripts/web --build makes the
# site, which is served on a free port of the loopback address, and
# Playwright's test runner drives Debian's Chromium headless through every
# spec of tests/web/ (the engine against the native qrb of the native part's
# build, and the page). The WebAssembly libraries are cached outside the
# checkout (scripts/web-deps).
WEB_TEST_PACKAGES=(chromium)

source "$ROOT/scripts/lib/web-site.sh"

part_web() {
  ensure_packages "${NATIVE_PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
  local native="$ROOT/build/native-asan"
  cmake -S "$ROOT" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=ON >/dev/null || return 1
  cmake --build "$native" -j "$JOBS" --target qrb_cli || return 1
  "$ROOT/scripts/web" --build || return 1
  install_web_test_runner || return 1

  local out="$ROOT/build/web"
  start_site_server "$out/site" "$out/serve.log" || return 1
  local rc=0
  rm -f "$out/results.json"
  (cd "$ROOT/tests/web" && QRB_WEB_URL="$SITE_URL" QRB_NATIVE="$native/bin/qrb" QRB_WEB_RESULTS="$out/results.json" \
     QRB_WEB_OUTPUT="$out/test-results" QRB_WEB_WORKERS="$JOBS" \
     ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
     npx --no-install playwright test) || rc=1
  stop_site_server
  local line
  line="$(node -e '
    const s = require(process.argv[1]).stats;
    console.log(`${s.expected} passed, ${s.unexpected + s.flaky} failed` + (s.skipped ? `, ${s.skipped} skipped` : ""));
  ' "$out/results.json" 2>/dev/null)" || { echo "web: no results from the test runner" >&2; return 1; }
  echo "web: $line"
  echo "web: $line" >> "$SUMMARY_FILE"
  return $rc
}
