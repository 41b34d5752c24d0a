# The host kit, the module, the tool and their tests built with
# ThreadSanitizer (the codec libraries as Debian builds them): the decode in
# parts, the encode of a QRB file and the host's decoding stream in parts,
# the frame walk in parts and the fault sweeps of the player and the
# decoding stream in parts run with no report. A report ends the process that made it with an error.
part_tsan() {
  ensure_packages "${NATIVE_PACKAGES[@]}"
  local dir="$ROOT/build/tsan"
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRB_SANITIZE=OFF -DQRB_SANITIZE_THREADS=ON >/dev/null
  cmake --build "$dir" -j "$JOBS" --target qrb_cli qrb qrbplot qrb_make_sound qrb_tool_tests qrb_codec_tests qrb_fault_tests
  TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1" \
    run_ctest tsan "$dir" -R "ParallelDecode|ParallelEncode|FrameWalkParts|PartPlayer|DecodingStream"
}
