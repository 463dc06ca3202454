#!/usr/bin/env bash
# The Debian packages CPack made in the Release build: names, version and
# metadata, dependencies, what each holds and where, nothing from the tests and
# no path of the trees; then lintian, when installed, with no errors.
#
#   deb_test.sh RELEASE_BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd -P)
src=$(cd "$2" && pwd -P)
version=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

arch=$(dpkg --print-architecture)
multiarch=$(gcc -print-multiarch)
packages=(tarnock libtarnock-dev)
[ -x "$build/demo/tarnock_demo" ] && packages+=(libtarnock-qt-dev tarnock-demo)
compgen -G "$build/python/tarnock/_tarnock*.so" >/dev/null && packages+=(python3-tarnock)
made=$(cd "$build" && ls ./*.deb | sed 's|^\./||' | sort)
expected=$(for p in "${packages[@]}"; do echo "${p}_${version}_$arch.deb"; done | sort)
[ "$made" = "$expected" ] || fail "packages made: $(echo $made); expected: $(echo $expected)"

field() { dpkg-deb -f "$build/${1}_${version}_$arch.deb" "$2"; }
contents() { dpkg-deb -c "$build/${1}_${version}_$arch.deb" | sed -E 's/^([^ ]+ +){5}\.//'; }
has() {  # has PACKAGE PATH...: each path is in the package
  local p=$1 list; shift
  list=$(contents "$p")
  for f in "$@"; do grep -qxF "$f" <<<"$list" || fail "$p lacks $f"; done
}
depends_on() {  # depends_on PACKAGE PATTERN...: Depends has each
  local p=$1 d; d=$(field "$1" Depends); shift
  for pat in "$@"; do grep -qE "(^|, )$pat" <<<"$d" || fail "$p does not depend on $pat (Depends: $d)"; done
}

for p in "${packages[@]}"; do
  deb=$build/${p}_${version}_$arch.deb
  [ "$(field "$p" Package)" = "$p" ] || fail "$p: Package field $(field "$p" Package)"
  [ "$(field "$p" Version)" = "$version" ] || fail "$p: Version $(field "$p" Version), not $version"
  [ "$(field "$p" Architecture)" = "$arch" ] || fail "$p: Architecture $(field "$p" Architecture)"
  grep -qE '^.+ <[^ >]+@[^ >]+>$' <<<"$(field "$p" Maintainer)" || fail "$p: Maintainer '$(field "$p" Maintainer)'"
  [ "$(field "$p" Description | wc -l)" -ge 3 ] || fail "$p: no long description"
  [ -n "$(field "$p" Section)" ] || fail "$p: no Section"
  has "$p" "/usr/share/doc/$p/copyright" "/usr/share/doc/$p/changelog.gz"
  # Nothing of the tests, every file owned by root.
  tests=$(contents "$p" | grep -iE 'test|gtest|corpus' || true)
  [ -z "$tests" ] || fail "$p holds test files: $tests"
  owners=$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')
  [ -z "$owners" ] || fail "$p: files not owned by root: $owners"
  dpkg-deb -x "$deb" "$tmp/$p"
  for tree in "$src" "$build"; do
    leaks=$(grep -rlaF "$tree" "$tmp/$p" || true)
    [ -z "$leaks" ] || fail "$p: files hold $tree: ${leaks//"$tmp/$p"/}"
  done
done

lib=/usr/lib/$multiarch
has tarnock /usr/bin/tarnock /usr/share/man/man1/tarnock.1.gz
[ "$(contents tarnock | grep -cE '^/usr/(include|lib)/.+[^/]$' || true)" = 0 ] || fail "tarnock holds library files"
depends_on tarnock 'libc6 ' 'libstdc\+\+6 ' 'libgumbo1 '
! grep -qi qt <<<"$(field tarnock Depends)" || fail "tarnock depends on Qt: $(field tarnock Depends)"

has libtarnock-dev /usr/include/tarnock/cTarnock.h /usr/include/tarnock/Classes.h \
  /usr/include/tarnock/SysUtils.h /usr/include/tarnock/RichEditIntf.h \
  "$lib/libtarnock_converter.a" "$lib/libtarnock_platform.a" \
  /usr/include/tarnock/Mail.h "$lib/libtarnock_mail.a" "$lib/pkgconfig/tarnock-mail.pc" \
  "$lib/cmake/Tarnock/TarnockConfig.cmake" "$lib/cmake/Tarnock/TarnockConfigVersion.cmake" \
  "$lib/cmake/Tarnock/TarnockTargets.cmake" "$lib/cmake/Tarnock/TarnockTargets-release.cmake" \
  "$lib/pkgconfig/tarnock.pc"
! contents libtarnock-dev | grep -qE 'Scanner\.h|/usr/bin/.' || fail "libtarnock-dev holds an internal header or a program"
depends_on libtarnock-dev 'zlib1g-dev' 'libgumbo-dev'

if [[ " ${packages[*]} " == *" tarnock-demo "* ]]; then
  has libtarnock-qt-dev /usr/include/tarnock/RichEdit.h /usr/include/tarnock/RichPopup.h \
    "$lib/libtarnock_qtplatform.a" "$lib/libtarnock_contextmenu.a" "$lib/cmake/Tarnock/TarnockQtTargets.cmake"
  depends_on libtarnock-qt-dev "libtarnock-dev \\(= $version\\)" 'qt6-base-dev'
  has tarnock-demo /usr/bin/tarnock_demo /usr/share/man/man1/tarnock_demo.1.gz "/usr/share/tarnock/About Tarnock.rtf" /usr/share/tarnock/README.md
  depends_on tarnock-demo 'libqt6widgets6 '
fi

if [[ " ${packages[*]} " == *" python3-tarnock "* ]]; then
  has python3-tarnock /usr/lib/python3/dist-packages/tarnock/__init__.py \
    /usr/lib/python3/dist-packages/tarnock/__init__.pyi /usr/lib/python3/dist-packages/tarnock/py.typed
  contents python3-tarnock | grep -qE '^/usr/lib/python3/dist-packages/tarnock/_tarnock\.cpython-[^/]+\.so$' \
    || fail "python3-tarnock lacks the extension module"
  depends_on python3-tarnock 'python3 \(>= '
  # The package's files import in Debian's interpreter and convert.
  page=$(cd / && PYTHONPATH=$tmp/python3-tarnock/usr/lib/python3/dist-packages /usr/bin/python3 -c \
    'import tarnock; print(tarnock.to_html5(b"{\\rtf1 Hello}", fragment=True))')
  grep -qF Hello <<<"$page" || fail "python3-tarnock: the module does not convert: $page"
fi

# The packages install into an empty system (a dpkg database of its own; the
# dependencies are outside it) and purge without leaving a file behind.
root=$tmp/system
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
(cd "$build" && dpkg --root="$root" --force-depends -i $expected >/dev/null 2>&1) || fail "dpkg -i failed"
[ -x "$root/usr/bin/tarnock" ] || fail "dpkg -i did not install /usr/bin/tarnock"
dpkg --root="$root" --force-depends -P "${packages[@]}" >/dev/null 2>&1 || fail "dpkg -P failed"
left=$(cd "$root" && find . -path ./var -prune -o ! -name . -print)
[ -z "$left" ] || fail "left after purging: $left"

if command -v lintian >/dev/null; then
  # Errors fail; the remaining warnings are listed in the README.
  report=$(cd "$build" && lintian --tag-display-limit 0 $expected 2>&1 || true)
  echo "lintian:"
  echo "${report:-  (nothing)}"
  ! grep -q '^E:' <<<"$report" || fail "lintian reports errors"
else
  echo "lintian not installed: skipped"
fi
echo "deb test passed: $(echo $made)"
