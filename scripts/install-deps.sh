#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and only those that
# are missing, so a second run costs a dpkg query and nothing more.
set -euo pipefail

packages=(
  g++ make cmake            # compiler and build
  zlib1g-dev                # the PNG encoder of converted pictures deflates with zlib
  libpng-dev                # the pictures' tests decode the PNG written
  libgtest-dev              # GoogleTest for the unit tests
  qt6-base-dev              # Qt 6 Widgets for the rich edit controls, menu and demo
  libqt6sql6-sqlite         # Qt SQL's SQLite driver behind the data-aware rich edit
  fonts-dejavu-core         # a font for the offscreen Qt platform in tests
  dpkg-dev file             # make package: dpkg-shlibdeps, dpkg-buildflags; CPack finds ELF files with file
  man-db pkg-config         # tests of the man page and of the installed package
  lintian                   # the Debian packages' check in the package test
  python3-dev pybind11-dev  # the Python module tarnock
  python3-setuptools python3-wheel python3-build python3-venv python3-pip  # pip install . and the wheel, offline
  python3-dask python3-distributed python3-pandas  # examples/dask_convert.py and its test
  python3-html5lib          # the HTML5 parser that checks the HTML5 converter's output
  libgumbo-dev              # the HTML5 parser of e-mail bodies recovered from their RTF (mail/)
  cmark-gfm libcmark-gfm-dev libcmark-gfm-extensions-dev  # Markdown rendered as GitHub does: its tests, fuzz target and score
  emscripten nodejs         # the WebAssembly build (make wasm) and its Node test
  esbuild                   # the npm package's test bundles it for the browser (npm comes with nodejs)
  chromium                  # the web page's test in headless Chromium
  g++-aarch64-linux-gnu qemu-user  # the reader's NEON kernels, cross-built and checked under QEMU (tests/rtf)
)
if [ "${TARNOCK_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-dev)   # libFuzzer for make fuzz
fi
if [ "${TARNOCK_FORMAT:-0}" = 1 ]; then
  packages+=(clang-format)            # make format
fi
if [ "${TARNOCK_BENCH:-0}" = 1 ]; then
  packages+=(valgrind)                # instruction counts (callgrind) for make bench
  packages+=(unrtf)                   # the HTML5 converter's speed is put against unrtf's
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root or install them)" >&2
  exit 1
fi
echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
