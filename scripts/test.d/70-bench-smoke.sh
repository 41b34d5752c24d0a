# The benchmarks keep working: the Release build in build/bench, the Google
# Benchmark binary and every process row once on seconds of generated sound,
# each row's check of what it measured; then the same run with rows broken on
# purpose, which must fail exactly those rows (bench/check_bench_script.sh).
# Timings are not judged here; scripts/bench without --smoke does that.
part_bench_smoke() {
  ensure_packages "${NATIVE_PACKAGES[@]}"
  "$ROOT/bench/check_bench_script.sh"
}
