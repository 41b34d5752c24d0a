# Debian's Emscripten, for the engine and its libraries. Its tools run on
# the machine's node (which need not be Debian's) with Debian's node
# packages on NODE_PATH.
EMSCRIPTEN_PACKAGES=(emscripten)
EM_TOOLCHAIN=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake

use_emscripten() {
  export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"
}
