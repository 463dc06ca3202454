#!/usr/bin/env bash
# Builds the Debian packages (tarnock, libtarnock-dev, and with Qt
# libtarnock-qt-dev and tarnock-demo) into BUILD_DIR:
#
#   scripts/package.sh [BUILD_DIR] [CMAKE_ARG]...
#
# A Release build configured for /usr with Debian's hardening flags (without
# -g: the packages carry no debug information), then CPack. ccache is used
# when present. The tests in tests/install run this into a folder of their own.
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build-package}
shift || true
# Run from a make (make package, or make test through ctest), the inner build
# must not join the outer one's job server or take its flags.
unset MAKEFLAGS MFLAGS MAKELEVEL

cxxflags= ldflags=
if command -v dpkg-buildflags >/dev/null; then
  export DEB_BUILD_MAINT_OPTIONS=hardening=+all
  # The build path is mapped to "." by dpkg-buildflags' own prefix map,
  # computed from the current directory.
  cd "$source_dir"
  for f in $(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS); do
    [ "$f" = -g ] || cxxflags+=" $f"
  done
  ldflags=$(dpkg-buildflags --get LDFLAGS)
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DTARNOCK_TESTS=OFF -DTARNOCK_BENCH=OFF -DTARNOCK_SANITIZE=OFF -DTARNOCK_WERROR=OFF -DTARNOCK_STATIC_TOOL=OFF \
  "-DCMAKE_CXX_FLAGS=${cxxflags# }" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "${launcher[@]}" "$@" >/dev/null
cmake --build "$build_dir" -j "$(nproc)"
rm -f "$build_dir"/*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/*.deb
