# The native tests of a build without sanitizers, under valgrind's memcheck.
# Slow, so not part of the default run: scripts/test --only valgrind.
QRB_OPTIONAL_PARTS="${QRB_OPTIONAL_PARTS:-} valgrind"
part_valgrind() {
  ensure_packages "${NATIVE_PACKAGES[@]}" valgrind
  local dir="$ROOT/build/valgrind"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=OFF >/dev/null
  cmake --build "$dir" -j "$JOBS"
  # Every test process runs under memcheck; an error or a definite leak
  # makes valgrind exit non-zero, which fails the test. The export checks
  # run nm, not the module, and stay out.
  local options="--tool=memcheck --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite,indirect"
  options+=" --show-leak-kinds=definite,indirect --track-origins=yes --quiet"
  options+=" --suppressions=$ROOT/scripts/valgrind.supp"
  run_ctest valgrind "$dir" -T memcheck --timeout 3600 -LE exports \
    --overwrite "MemoryCheckCommand=$(command -v valgrind)" --overwrite "MemoryCheckCommandOptions=$options"
}
