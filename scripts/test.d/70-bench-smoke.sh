# The benchmarks keep working: the Release build in build/bench, the Google
# Benchmark binary and every process row once on seconds of generated sound.
# Timings are not judged here; scripts/bench without --smoke does that.
part_bench_smoke() {
  ensure_packages "${NATIVE_PACKAGES[@]}"
  "$ROOT/scripts/bench" --smoke
}
