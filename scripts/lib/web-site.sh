# The built site (build/web/site, from scripts/web --build) served on a free
# port of the loopback address for the browser tests and benchmarks.
# start_site_server FOLDER LOG: sets SITE_URL and SITE_SERVER (its process).
start_site_server() {
  local folder="$1" log="$2" tries
  SITE_URL="" SITE_SERVER=""
  node "$ROOT/scripts/lib/web-serve.mjs" "$folder" 0 > "$log" 2>&1 &
  SITE_SERVER=$!
  for tries in $(seq 100); do
    SITE_URL="$(sed -n 's/^serving //p' "$log")"
    [ -n "$SITE_URL" ] && return 0
    kill -0 "$SITE_SERVER" 2>/dev/null || break
    sleep 0.1
  done
  cat "$log" >&2
  stop_site_server
  echo "the site's server did not start" >&2
  return 1
}

stop_site_server() {
  [ -n "${SITE_SERVER:-}" ] || return 0
  kill "$SITE_SERVER" 2>/dev/null || true
  wait "$SITE_SERVER" 2>/dev/null || true
  SITE_SERVER=""
}

# The test runner and Playwright's library, as tests/web's lock file pins
# them; no browser of their own (Debian's Chromium serves).
install_web_test_runner() {
  (cd "$ROOT/tests/web" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund >/dev/null)
}
