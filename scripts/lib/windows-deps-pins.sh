# The Debian source packages that scripts/windows-deps builds for 32-bit
# Windows, in build order: name, version, the SHA-256 of its .dsc, and the
# files the .dsc lists that the archive does not serve (unpacked without
# them; every other file is checked against the .dsc).
#
# The versions are those of Debian 12 (bookworm) as its archive serves them;
# a change here gives a new cache key, so the next run builds afresh.
WINDOWS_DEPS_PINS=(
  "zlib 1:1.2.13.dfsg-1 3fa1e6b2fc525062aa88207dda52fed8e045373c809d362fe8a2bfbf7cf515a8"
  "libpng1.6 1.6.39-2+deb12u5 7b86211030a34deb6b0a2cd7e1d9db0fe92443fd30cab537fb89b1e7f7c9f188"
  "pixman 0.42.2-1 393302f5ba22d1206c456902baa02cdd577cb74fe35ec6659f587cce67b91b3d pixman_0.42.2-1.diff.gz"
  "cairo 1.16.0-7 96b21b7b9c9ab4ae689b1191830b53d0b3c38e5664105c36a3c39dee6bcf29a4"
  "libogg 1.3.5-3 dd0bac7c6961f95290250f82940aba93582edc3924372afc8fd310af5db995a0"
  "libvorbis 1.3.7-1 b25d27beb9162607c95cf58aa2b764d110bd1a1568d3926a96c523320b49171f"
  "opus 1.3.1-3 c373ac82a1afb824819618c12e279ee47b6ac2fa18083b9ef2bb9e8e9e588419"
  "flac 1.4.2+ds-2 2f855e77c68e3e9818b47553bb4f33918fb558fe9cf58b30a089a99f811d3beb"
  "mpg123 1.31.2-1+deb12u1 a67b2daf33ecf2d2a720e0cd721ac44828f1edee644abac34d8022819abbbb1a mpg123_1.31.2.orig.tar.bz2.asc"
  "lame 3.100-6 6a402771625fa80785a2b904697ba9c7e74a1ee4fa536354e9e88f08e2a4073b"
  "libsndfile 1.2.0-1+deb12u1 74686b038b925f4b238d0a37e36671e5b924fe1678083037494923140403fa8e"
  "libsoxr 0.1.3-4 ce1af0b2dda238ffb7ad2ccea606d132d4153a2bf1b63994fcebc7e0a8db8970"
  "cli11 2.1.2+ds-1 bb685eff351ca4fb77cf194f5ffb80e47f96989fc200f21241eb9eb320cfbc9c"
  "nlohmann-json3 3.11.2-2 70bec2cd47a992e0fcf5b92d820d264b871c15278cce68edcc05dbb579d795a0"
)
