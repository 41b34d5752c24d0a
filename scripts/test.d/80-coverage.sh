# The native tests, fault sweep included, in a build with gcov instrumentation
# (build/coverage: no sanitizers, no optimisation), then the line and branch
# coverage of module/, hostkit/ and tools/ as gcovr counts it, leaving out the
# branches the compiler adds for exceptions and those it proves never taken.
# Every line and branch not run: build/coverage/report/index.html.
# Its long walks under counters take minutes, so it is not part of the
# default run: scripts/test --only coverage.
QRB_OPTIONAL_PARTS="${QRB_OPTIONAL_PARTS:-} coverage"
COVERAGE_FOLDERS=(module hostkit tools)

part_coverage() {
  ensure_packages "${NATIVE_PACKAGES[@]}" gcovr
  local dir="$ROOT/build/coverage"
  local flags="--coverage -fprofile-update=atomic"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Debug -DQRB_SANITIZE=OFF \
    -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
    -DCMAKE_EXE_LINKER_FLAGS=--coverage -DCMAKE_SHARED_LINKER_FLAGS=--coverage >/dev/null || return 1
  cmake --build "$dir" -j "$JOBS" || return 1
  # Counts from an earlier run would add to this one's.
  find "$dir" -name '*.gcda' -delete
  local rc=0
  # The counters (atomic: the frame walk runs on threads) make the long walks
  # of the tool several times slower. A program run under a file size limit
  # cannot write its counts; gcov says so in its own file, not in the
  # program's output that the tests read.
  QRB_TOOL_TIMEOUT=900 GCOV_ERROR_FILE="$dir/gcov-errors.log" run_ctest coverage "$dir" || rc=1
  coverage_report "$dir" || rc=1
  return $rc
}

# Prints the figures of each folder, keeps them for the summary and writes
# the detailed report.
coverage_report() {
  local dir="$1" folder figures notes
  # Notes of objects no test program holds have no counts: left over from
  # sources moved or removed since an earlier build, they would clash with
  # the current ones.
  while IFS= read -r notes; do
    [ -f "${notes%.gcno}.gcda" ] || rm -f "$notes"
  done < <(find "$dir" -name '*.gcno')
  local options=(--root "$ROOT" --object-directory "$dir" --exclude-throw-branches --exclude-unreachable-branches
    --exclude-directories ".*/CMakeFiles/[0-9.]+$")
  mkdir -p "$dir/report"
  gcovr "${options[@]}" --filter "$ROOT/(module|hostkit|tools)/" --json "$dir/coverage.json" \
    --html-details "$dir/report/index.html" --txt "$dir/report/coverage.txt" || return 1
  for folder in "${COVERAGE_FOLDERS[@]}"; do
    figures="$(gcovr --root "$ROOT" --add-tracefile "$dir/coverage.json" --filter "$ROOT/$folder/" \
      --print-summary --txt /dev/null | coverage_figures)" || return 1
    echo "coverage of $folder/: $figures"
    echo "coverage: $folder/ $figures" >> "$SUMMARY_FILE"
  done
}

# gcovr's summary ("lines: 99.9% (1311 out of 1312)", "branches: ...") as one line.
coverage_figures() {
  sed -nE 's/^(lines|branches): ([0-9.]+%) \(([0-9]+) out of ([0-9]+)\)$/\1 \2 (\3 of \4)/p' | paste -sd, - | sed 's/,/, /'
}
