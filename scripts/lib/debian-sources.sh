# Debian's own source packages, fetched, checked and built into a cache
# outside the checkout: what scripts/windows-deps and scripts/web-deps share.
# The caller sets DEPS_NAME (for messages), CACHE_ROOT, the cache key and the
# build_<name> recipes, then calls build_pinned_sources; each pin is a line
# of scripts/lib/windows-deps-pins.sh: name, version, the SHA-256 of its .dsc
# and the files the archive does not serve.

MACHINE_SOURCES=/etc/apt/sources.list.d/debian.sources
SRC_ENTRY=/etc/apt/sources.list.d/qrb-deb-src.sources
# The source packages' build tools, whatever they are built for.
DEBIAN_SOURCES_PACKAGES=(dpkg-dev cmake ninja-build make pkg-config xz-utils bzip2)

say() { echo "$DEPS_NAME: $*" >&2; }
fail() { say "$*"; exit 1; }

# The pin lines of the named packages, in the order given.
pins_named() {
  local name pin found
  for name in "$@"; do
    found=0
    for pin in "${WINDOWS_DEPS_PINS[@]}"; do
      if [ "${pin%% *}" = "$name" ]; then
        echo "$pin"
        found=1
      fi
    done
    [ "$found" = 1 ] || fail "$name has no pin in scripts/lib/windows-deps-pins.sh"
  done
}

# Debian's sources, from the same archives as the machine's packages.
ensure_source_entry() {
  if [ ! -f "$SRC_ENTRY" ]; then
    [ -f "$MACHINE_SOURCES" ] || fail "no $MACHINE_SOURCES to add a deb-src entry beside"
    say "adding $SRC_ENTRY"
    { echo "# Debian's source packages, for qrb's scripts/windows-deps and scripts/web-deps."
      sed 's/^Types: deb$/Types: deb-src/' "$MACHINE_SOURCES"; } > "$SRC_ENTRY"
  fi
  if ! apt-cache showsrc zlib 2>/dev/null | grep -q '^Version:'; then
    apt-get update -qq >/dev/null
  fi
}

# Checks that apt serves the pinned version, fetches the source package and
# checks every file against the pinned .dsc.
fetch_source() {
  local name="$1" version="$2" dsc_sum="$3"; shift 3
  local absent=("$@")
  local served
  served="$(apt-cache showsrc --only-source "$name" 2>/dev/null | awk '/^Version:/ {print $2}' | sort -u | tr '\n' ' ')"
  case " $served " in
    *" $version "*) ;;
    *) fail "$name: Debian serves ${served:-no version} but the pin is $version (scripts/lib/windows-deps-pins.sh)" ;;
  esac
  # apt fetches what the archive has; files it lacks are judged below.
  apt-get source --download-only -qq "$name=$version" >/dev/null 2>&1 || true
  local plain="${version#*:}"
  local dsc="${name}_${plain}.dsc"
  [ -f "$dsc" ] || fail "$name: apt-get source fetched no $dsc"
  echo "$dsc_sum  $dsc" | sha256sum -c --quiet - >/dev/null 2>&1 \
    || fail "$name: $dsc does not have the pinned SHA-256 $dsc_sum"
  local sum size file missing=()
  while read -r sum size file; do
    if [ ! -f "$file" ]; then
      missing+=("$file")
      continue
    fi
    echo "$sum  $file" | sha256sum -c --quiet - >/dev/null 2>&1 || fail "$name: $file does not match $dsc"
  done < <(awk '/^Checksums-Sha256:/ {on=1; next} /^[^ ]/ {on=0} on && NF == 3 {print}' "$dsc")
  local f a known
  for f in "${missing[@]}"; do
    known=0
    for a in "${absent[@]}"; do [ "$a" = "$f" ] && known=1; done
    [ "$known" = 1 ] || fail "$name: the archive did not serve $f"
  done
  if [ ${#missing[@]} -gt 0 ]; then
    # The .dsc less the files the archive lacks, for dpkg-source to check
    # and unpack the rest.
    say "$name: the archive lacks ${missing[*]}; unpacking without"
    local pattern
    pattern="$(printf '%s\n' "${missing[@]}" | sed 's/[.+]/\\&/g' | paste -sd'|')"
    grep -Ev " ($pattern)\$" "$dsc" > "$dsc.partial"
    mv "$dsc.partial" "$dsc"
  fi
  dpkg-source --require-strong-checksums -x "$dsc" "$name" >/dev/null 2>&1 \
    || fail "$name: dpkg-source could not check and unpack $dsc"
}

# The package's licence texts, for whoever ships what is built from it.
keep_licences() {
  local name="$1" dir="$PREFIX/share/licenses/$1" f
  mkdir -p "$dir"
  [ -f debian/copyright ] && cp debian/copyright "$dir/copyright"
  for f in COPYING* LICENSE* LICENCE* COPYRIGHT* AUTHORS; do
    [ -f "$f" ] && cp "$f" "$dir/"
  done
  return 0
}

# build_pinned_sources KEY PIN...: builds each pinned package with its
# recipe into $CACHE_ROOT/KEY (exported as PREFIX beforehand by the caller)
# unless a finished build is there, and prints that folder. One run at a
# time builds a key; a second finds it finished and builds nothing.
build_pinned_sources() {
  local key="$1"; shift
  if [ -f "$PREFIX/.complete" ]; then
    echo "$PREFIX"
    return 0
  fi
  mkdir -p "$CACHE_ROOT"
  exec 9>"$CACHE_ROOT/$key.lock"
  flock 9
  # Another run may have built it meanwhile.
  if [ -f "$PREFIX/.complete" ]; then
    echo "$PREFIX"
    return 0
  fi
  ensure_source_entry
  rm -rf "$PREFIX"
  mkdir -p "$PREFIX"
  WORK="$(mktemp -d "$CACHE_ROOT/build-$key.XXXXXX")"
  local logs="$CACHE_ROOT/logs-$key"
  rm -rf "$logs"
  mkdir -p "$logs"
  trap 'rm -rf "$WORK"' EXIT
  local started=$SECONDS pin fields name version recipe rc
  for pin in "$@"; do
    read -r -a fields <<< "$pin"
    name="${fields[0]}" version="${fields[1]}"
    cd "$WORK"
    fetch_source "${fields[@]}"
    say "$name $version"
    cd "$WORK/$name"
    recipe="build_${name//[-.]/_}"
    # Not in a condition, where bash would not stop at a failing command.
    set +e
    ( set -ex; "$recipe" ) > "$logs/$name.log" 2>&1
    rc=$?
    set -e
    if [ $rc -ne 0 ]; then
      tail -40 "$logs/$name.log" >&2
      fail "$name: the build failed (the whole log: $logs/$name.log)"
    fi
    keep_licences "$name"
    echo "$name $version" >> "$PREFIX/VERSIONS"
    rm -rf "${WORK:?}/$name"
  done
  touch "$PREFIX/.complete"
  say "built in $((SECONDS - started)) s into $PREFIX"
  echo "$PREFIX"
}
