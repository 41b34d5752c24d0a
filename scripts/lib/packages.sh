# Installs Debian packages that are missing, quietly, once.
# Usage: ensure_packages pkg...   (a name ending in :i386 turns on that architecture)
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  for pkg in "${missing[@]}"; do
    case "$pkg" in
      *:i386|wine32)
        if ! dpkg --print-foreign-architectures | grep -qx i386; then
          $sudo dpkg --add-architecture i386
        fi ;;
    esac
  done
  echo "installing: ${missing[*]}"
  $sudo apt-get update -qq >/dev/null
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Packages of the native build and its tests.
NATIVE_PACKAGES=(g++ cmake make pkg-config clang-format libgtest-dev libbenchmark-dev
  libmp3lame-dev libmpg123-dev libsndfile1-dev libsoxr-dev libcairo2-dev
  libflac-dev libcli11-dev nlohmann-json3-dev lame mpg123 ffmpeg flac man-db groff-base bsdextrautils
  bash-completion bsdutils util-linux)

# Runs ctest on a build folder and keeps its summary line for the final report.
run_ctest() {
  local name="$1" dir="$2"; shift 2
  local log
  log="$(mktemp)"
  local rc=0
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure "$@" 2>&1 | tee "$log" || rc=1
  grep -E "tests passed|tests failed" "$log" | tail -1 | sed "s/^/$name: /" >> "$SUMMARY_FILE" || true
  grep -qE "100% tests passed" "$log" || rc=1
  rm -f "$log"
  return $rc
}
