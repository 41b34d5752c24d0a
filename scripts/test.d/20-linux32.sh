# The 32-bit x86 Linux build (g++-multilib) with AddressSanitizer and
# UndefinedBehaviorSanitizer: the module, the host kit's core and the tests
# that need no codec adapter, with the module's data laid out as on its real
# target. No 32-bit codec libraries, and the installed GoogleTest is 64-bit,
# so GoogleTest is built from Debian's sources.
LINUX32_PACKAGES=(g++-multilib cmake make googletest)

part_linux32() {
  ensure_packages "${LINUX32_PACKAGES[@]}"
  local dir="$ROOT/build/linux32-asan"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-linux32.cmake" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=ON -DQRB_CODECS=OFF -DQRB_BUNDLED_GTEST=ON >/dev/null || return 1
  cmake --build "$dir" -j "$JOBS" || return 1
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_ctest linux32 "$dir"
}
