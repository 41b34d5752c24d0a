# How scripts/windows-deps builds each source package for 32-bit Windows:
# one function per package, build_<name> with dashes and dots as
# underscores, run inside the unpacked source with PREFIX, HOST, JOBS,
# DEPS_TOOLCHAIN and the compiler variables set. Libraries only, as DLLs:
# no programs, examples, tests or documents, and only the features qrb uses.

# Configure scripts of autotools packages for the cross compiler. Debian's
# patches to configure.ac and Makefile.am files serve its own packaging; the
# generated files the package ships are kept, newer than what they are made
# from, so that make does not ask for the autotools. libtool leaves
# -static-libgcc out of LDFLAGS when it links a DLL, but keeps what CC holds.
autotools_configure() {
  local stamp
  stamp="$(date +%s)"
  find . \( -name aclocal.m4 -o -name configure -o -name Makefile.in -o -name 'config.h.in' \) \
    -exec touch -d "@$stamp" {} +
  ./configure --host="$HOST" --prefix="$PREFIX" --enable-shared --disable-static CC="$CC -static-libgcc" \
    --disable-dependency-tracking "$@"
}

# CMake packages: configure, build and install one folder.
cmake_build() {
  cmake -S . -B _build -G Ninja -DCMAKE_TOOLCHAIN_FILE="$DEPS_TOOLCHAIN" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=ON -DBUILD_TESTING=OFF "$@"
  cmake --build _build -j "$JOBS"
  cmake --install _build
}

# zlib goes into libpng's DLL: a static library of its own, of the
# library's sources alone.
ZLIB_SOURCES=(adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees
  trees uncompr zutil)
build_zlib() {
  local s
  for s in "${ZLIB_SOURCES[@]}"; do "$CC" $CFLAGS -c "$s.c" -o "$s.o"; done
  "$AR" rcs libz.a "${ZLIB_SOURCES[@]/%/.o}"
  install -D -m 644 libz.a "$PREFIX/lib/libz.a"
  install -D -m 644 zlib.h "$PREFIX/include/zlib.h"
  install -D -m 644 zconf.h "$PREFIX/include/zconf.h"
  local version
  version="$(sed -n 's/^#define ZLIB_VERSION "\(.*\)"/\1/p' zlib.h)"
  mkdir -p "$PREFIX/lib/pkgconfig"
  sed -e "s|@prefix@|$PREFIX|; s|@exec_prefix@|\${prefix}|; s|@libdir@|\${exec_prefix}/lib|" \
    -e "s|@sharedlibdir@|\${libdir}|; s|@includedir@|\${prefix}/include|; s|@VERSION@|$version|" \
    zlib.pc.in > "$PREFIX/lib/pkgconfig/zlib.pc"
}

build_libpng1_6() {
  cmake_build -DPNG_SHARED=ON -DPNG_STATIC=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_LIBRARY="$PREFIX/lib/libz.a" -DZLIB_INCLUDE_DIR="$PREFIX/include"
}

build_pixman() {
  autotools_configure --disable-gtk --disable-libpng --disable-openmp --disable-loongson-mmi \
    --disable-arm-simd --disable-arm-neon --disable-arm-iwmmxt --disable-mips-dspr2 --disable-vmx
  make -C pixman -j "$JOBS"
  make -C pixman install
  make install-pkgconfigDATA
}

# Image surfaces, PNG and SVG files, and Windows' own fonts (no FreeType,
# no fontconfig). Its own flags ask for _FORTIFY_SOURCE, which needs
# libssp on MinGW: undefined again behind them.
build_cairo() {
  CFLAGS="$CFLAGS -Wp,-U_FORTIFY_SOURCE" autotools_configure --enable-win32 --enable-win32-font --enable-png --enable-svg \
    --disable-xlib --disable-xlib-xrender --disable-xcb --disable-ft --disable-fc --disable-ps \
    --disable-pdf --disable-script --disable-interpreter --disable-trace --disable-gobject \
    --disable-full-testing --disable-valgrind --disable-symbol-lookup --disable-gtk-doc
  make -C src -j "$JOBS"
  make -C src install
}

# Its CMake build names the DLL libogg.dll and its import library ogg.dll:
# libtool's, which agree.
build_libogg() {
  autotools_configure
  make -C src -j "$JOBS"
  make -C src install
  make -C include install
  make install-pkgconfigDATA
}

# Its CMake build hands GNU ld module definitions it cannot read: libtool's.
build_libvorbis() {
  autotools_configure --disable-docs --disable-examples --disable-oggtest
  make -C lib -j "$JOBS"
  make -C lib install
  make -C include install
  make install-pkgconfigDATA
}

# The release's CMake build lacks one of its files: the autotools build.
# _FORTIFY_SOURCE (added unless set) and the stack protector would need
# libssp on MinGW.
build_opus() {
  CFLAGS="$CFLAGS -D_FORTIFY_SOURCE=0" autotools_configure --disable-doc --disable-extra-programs --disable-hardening --disable-stack-protector
  make -j "$JOBS"
  make install
}

build_flac() {
  cmake_build -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOCS=OFF \
    -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_FORTIFY_SOURCE=OFF -DWITH_OGG=ON
}

# libmpg123 alone (the package's one makefile also builds its programs and
# two more libraries). On 32-bit x86 the package defaults to a faster, less
# exact rounding of 16-bit samples; the exact one, as on 64-bit builds.
build_mpg123() {
  autotools_configure --with-cpu="$MPG123_CPU" --enable-newoldwritesample=no
  make -j "$JOBS" src/libmpg123/libmpg123.la
  ./libtool --mode=install install -c src/libmpg123/libmpg123.la "$PREFIX/lib"
  install -D -m 644 src/libmpg123/mpg123.h "$PREFIX/include/mpg123.h"
  install -D -m 644 src/libmpg123/fmt123.h "$PREFIX/include/fmt123.h"
  install -D -m 644 libmpg123.pc "$PREFIX/lib/pkgconfig/libmpg123.pc"
}

# The release's export list names lame_init_old, which it no longer
# defines; GNU ld refuses to export what is not there.
build_lame() {
  sed -i '/^lame_init_old$/d' include/libmp3lame.sym
  autotools_configure --disable-frontend --disable-gtktest --disable-mp3x --disable-mp3rtp --disable-nasm
  make -C mpglib -j "$JOBS"
  make -C libmp3lame -j "$JOBS"
  make -C libmp3lame install
  make -C include install
}

build_libsndfile() {
  cmake_build -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_REGTEST=OFF -DENABLE_CPACK=OFF \
    -DINSTALL_MANPAGES=OFF -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DENABLE_COMPATIBLE_LIBSNDFILE_NAME=ON
}

# Its build writes no pkg-config file for Windows: one as it writes elsewhere.
build_libsoxr() {
  cmake_build -DBUILD_EXAMPLES=OFF -DBUILD_TESTS=OFF -DWITH_OPENMP=OFF -DWITH_LSR_BINDINGS=OFF
  local version part
  version="$(for part in MAJOR MINOR PATCH; do
               sed -n "s/^set (PROJECT_VERSION_$part \([0-9]*\))/\1/p" CMakeLists.txt
             done | paste -sd.)"
  printf '%s\n' "prefix=$PREFIX" "Name: soxr" "Description: One-dimensional sample-rate conversion library" \
    "Version: $version" "Libs: -L\${prefix}/lib -lsoxr" "Cflags: -I\${prefix}/include" \
    > "$PREFIX/lib/pkgconfig/soxr.pc"
}

# Header-only: installed for the cross build to find.
build_cli11() {
  cmake_build -DCLI11_BUILD_TESTS=OFF -DCLI11_BUILD_EXAMPLES=OFF -DCLI11_BUILD_DOCS=OFF -DCLI11_INSTALL=ON
}

build_nlohmann_json3() {
  cmake_build -DJSON_BuildTests=OFF -DJSON_Install=ON
}
