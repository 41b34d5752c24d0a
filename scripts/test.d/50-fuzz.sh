# A short run of every fuzz target (clang and libFuzzer).
part_fuzz() {
  ensure_packages "${NATIVE_PACKAGES[@]}" clang-14 libclang-rt-14-dev python3
  mkdir -p "$ROOT/build"
  local seconds="${QRB_FUZZ_SECONDS:-20}" target status=0
  for target in $("$ROOT/scripts/fuzz" --list); do
    echo "fuzz $target for ${seconds}s"
    if "$ROOT/scripts/fuzz" "$target" "$seconds" > "$ROOT/build/fuzz-$target.log" 2>&1; then
      echo "fuzz: $target clean (${seconds}s)" >> "$SUMMARY_FILE"
    else
      tail -40 "$ROOT/build/fuzz-$target.log"
      echo "fuzz: $target FINDING (see build/fuzz/findings/$target)" >> "$SUMMARY_FILE"
      status=1
    fi
  done
  return $status
}
