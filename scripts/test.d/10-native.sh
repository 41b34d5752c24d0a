# The native build with AddressSanitizer and UndefinedBehaviorSanitizer. Its
# tool tests against the Windows program (label tool-windows) belong to the
# windows part.
part_native() {
  ensure_packages "${NATIVE_PACKAGES[@]}"
  local dir="$ROOT/build/native-asan"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=ON >/dev/null
  cmake --build "$dir" -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest native "$dir" -LE tool-windows
}
