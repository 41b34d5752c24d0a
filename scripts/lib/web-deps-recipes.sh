# How scripts/web-deps builds each source package for WebAssembly with
# Emscripten: one function per package, build_<name> with dashes and dots as
# underscores, run inside the unpacked source with PREFIX, JOBS, EM_TOOLCHAIN
# and the compiler variables set. Static libraries only: no programs,
# examples, tests or documents, and only the features qrb uses.

# Configure scripts of autotools packages for Emscripten; the generated files
# the package ships are kept, newer than what they are made from, so that
# make does not ask for the autotools. The packages' own config.sub may
# predate Emscripten: Debian's newer one in its place, as Debian's own
# builds do.
web_configure() {
  local stamp f
  stamp="$(date +%s)"
  for f in $(find . -name config.sub -o -name config.guess); do
    cp "/usr/share/misc/$(basename "$f")" "$f"
  done
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name 'config.h.in' \) \
    -exec touch -d "@$stamp" {} +
  ./configure --host=wasm32-unknown-emscripten --prefix="$PREFIX" --disable-shared --enable-static \
    --disable-dependency-tracking "$@"
}

# CMake packages: configure, build and install one folder.
web_cmake() {
  cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$EM_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_FIND_ROOT_PATH="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DBUILD_TESTING=OFF "$@"
  cmake --build _build -j "$JOBS"
  cmake --install _build
}

# libmpg123 alone, with its portable floating-point decoder (no assembly).
build_mpg123() {
  web_configure --with-cpu="$MPG123_CPU" --disable-modules --with-default-audio=dummy --disable-network
  make -j "$JOBS" src/libmpg123/libmpg123.la
  mkdir -p "$PREFIX/lib"
  ./libtool --mode=install install -c src/libmpg123/libmpg123.la "$PREFIX/lib"
  install -D -m 644 src/libmpg123/mpg123.h "$PREFIX/include/mpg123.h"
  install -D -m 644 src/libmpg123/fmt123.h "$PREFIX/include/fmt123.h"
  install -D -m 644 libmpg123.pc "$PREFIX/lib/pkgconfig/libmpg123.pc"
}

# The encoder's library; its decoder (mpglib) is not built.
build_lame() {
  web_configure --disable-frontend --disable-gtktest --disable-mp3x --disable-mp3rtp --disable-nasm \
    --disable-decoder
  make -C libmp3lame -j "$JOBS"
  make -C libmp3lame install
  make -C include install
}

# WAV, AIFF and the other formats libsndfile reads itself; no FLAC, Ogg or
# MPEG libraries.
build_libsndfile() {
  web_cmake -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF \
    -DINSTALL_MANPAGES=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_SQLITE=OFF -DENABLE_ALSA=OFF
}

# Portable code paths only: WebAssembly has none of the x86 vector units its
# SIMD variants are written for.
build_libsoxr() {
  web_cmake -DBUILD_EXAMPLES=OFF -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF \
    -DWITH_CR32S=OFF -DWITH_CR64S=OFF -DWITH_VR32=OFF -DWITH_AVFFT=OFF
}

# Header-only: installed for the engine's build to find.
build_cli11() {
  web_cmake -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF -DCLI11_INSTALL=ON
}

build_nlohmann_json3() {
  web_cmake -DJSON_BuildTests=OFF -DJSON_Install=ON
}
