# A short run of every fuzz target, side by side (clang and libFuzzer).
part_fuzz() {
  ensure_packages "${NATIVE_PACKAGES[@]}" clang-14 libclang-rt-14-dev
  mkdir -p "$ROOT/build"
  local seconds="${QRB_FUZZ_SECONDS:-20}" log target rc=0
  log="$(mktemp)"
  "$ROOT/scripts/fuzz" --all "$seconds" | tee "$log" || rc=1
  grep -E ": (clean|FINDING)" "$log" | sed "s/^/fuzz: /" >> "$SUMMARY_FILE" || true
  for target in $(grep -E ": FINDING" "$log" | cut -d: -f1); do
    tail -40 "$ROOT/build/fuzz/logs/$target.log"
  done
  rm -f "$log"
  return $rc
}
