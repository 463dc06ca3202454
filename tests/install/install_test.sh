#!/usr/bin/env bash
# Installs the Release build into a temporary prefix (DESTDIR) and uses it from
# outside the tree, as a dependency: a CMake project with find_package(Tarnock
# CONFIG REQUIRED), compiler calls with pkg-config alone (the component, and
# the HTML5 converter and the e-mail library each with only its own .pc file),
# and with Qt a program on the rich edit control and context menu. Each converts a document. Then no
# installed file may hold a path of the source or build tree.
#
#   install_test.sh RELEASE_BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
build=$(cd "$1" && pwd -P)
src=$(cd "$2" && pwd -P)
unset MAKEFLAGS MFLAGS MAKELEVEL
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

DESTDIR=$tmp/root cmake --install "$build" >/dev/null
prefix=$tmp/root/usr
config=$(find "$prefix" -name TarnockConfig.cmake)
[ -n "$config" ] || fail "no TarnockConfig.cmake installed"
libdir=$(dirname "$(dirname "$(dirname "$config")")")
include=$prefix/include/tarnock
for f in "$prefix/bin/tarnock" "$prefix/share/man/man1/tarnock.1.gz" \
         "$libdir/libtarnock_converter.a" "$libdir/libtarnock_platform.a" \
         "$libdir/cmake/Tarnock/TarnockConfigVersion.cmake" "$libdir/cmake/Tarnock/TarnockTargets.cmake" \
         "$libdir/pkgconfig/tarnock.pc" "$libdir/pkgconfig/tarnock-html5.pc" "$include/cTarnock.h"; do
  [ -f "$f" ] || fail "not installed: ${f#"$tmp/root"}"
done
echo "installed: $(cd "$tmp/root" && find . -type f | sort | tr '\n' ' ')"

# Public headers only, and enough of them: the converter's and the RTF
# reader's private headers are absent, every header's own includes are
# installed beside it, and each header compiles on its own (the Qt ones with
# Qt's flags).
for internal in Scanner.h ReaderState.h ControlWords.h; do
  [ ! -e "$include/$internal" ] || fail "internal header $internal installed"
done
qt_flags=$(pkg-config --cflags Qt6Widgets Qt6Sql 2>/dev/null || true)
for h in "$include"/*.h; do
  for inc in $(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$h"); do
    [ -f "$include/$inc" ] || fail "$(basename "$h") includes $inc, which is not installed"
  done
  echo "#include \"$(basename "$h")\"" > "$tmp/header.cpp"
  # shellcheck disable=SC2086
  g++ -std=c++20 -fsyntax-only -fPIC -I"$include" $qt_flags "$tmp/header.cpp" \
    || fail "$(basename "$h") does not compile on its own"
done

# The installed man pages render without warnings.
for page in "$prefix"/share/man/man1/*; do
  warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# The consumer builds outside the tree; its HTML is the installed tool's,
# byte for byte, and holds what the document says.
doc=$src/tests/data/cli/hello.rtf
cp -r "$src/tests/install/consumer" "$tmp/consumer"
"$prefix/bin/tarnock" -O wraphtml,usetitle,usecolors,processfontface,processfontsize --title Consumer --meta-content-type= \
  "$doc" -o "$tmp/expected.html"
check_html() {
  cmp "$tmp/expected.html" "$1" || fail "$2: HTML differs from the tool's"
  for piece in '<TITLE>Consumer</TITLE>' '<B>bold</B>' 'COLOR="FF0000"' '&lt;tag&gt;'; do
    grep -qF "$piece" "$1" || fail "$2: no $piece in the HTML"
  done
}

with_qt=OFF
[ -f "$libdir/cmake/Tarnock/TarnockQtTargets.cmake" ] && with_qt=ON
cmake -S "$tmp/consumer" -B "$tmp/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" -DWITH_QT=$with_qt \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF >/dev/null || fail "find_package(Tarnock) failed"
cmake --build "$tmp/cmake-build" -j 2 >/dev/null || fail "the CMake consumer does not build"
"$tmp/cmake-build/consumer" "$doc" "$tmp/cmake.html"
check_html "$tmp/cmake.html" "find_package consumer"
# An e-mail body through the mail library: the page is the tool's, with the
# sender's table and without the remote style sheet.
mail_doc=$src/tests/mail/cases/newsletter.rtf
"$prefix/bin/tarnock" --html5 --title Consumer "$mail_doc" -o "$tmp/mail-expected.html"
check_mail() {
  cmp "$tmp/mail-expected.html" "$1" || fail "$2: page differs from the tool's"
  grep -qF '<table' "$1" || fail "$2: no table in the page"
  ! grep -qF 'tracker.example' "$1" || fail "$2: a remote address in the page"
}
"$tmp/cmake-build/mail_consumer" "$mail_doc" > "$tmp/cmake-mail.html"
check_mail "$tmp/cmake-mail.html" "find_package mail consumer"
if [ $with_qt = ON ]; then
  QT_QPA_PLATFORM=offscreen "$tmp/cmake-build/qt_consumer" "$doc" > "$tmp/qt.html"
  grep -q '<B>bold</B>' "$tmp/qt.html" || fail "Qt consumer: no bold text in the HTML"
fi

# pkg-config finds the prefix from where its files lie: no --define-variable.
export PKG_CONFIG_PATH=$libdir/pkgconfig
for p in tarnock tarnock-platform tarnock-converter tarnock-rtf tarnock-pictures tarnock-html5 tarnock-mail tarnock-text tarnock-markdown; do
  [ "$(pkg-config --modversion $p)" = "$3" ] || fail "pkg-config $p: version $(pkg-config --modversion $p), not $3"
done
# shellcheck disable=SC2046
g++ -std=c++20 -o "$tmp/pc-consumer" "$tmp/consumer/consumer.cpp" $(pkg-config --cflags --libs tarnock) \
  || fail "the pkg-config consumer does not build"
"$tmp/pc-consumer" "$doc" "$tmp/pc.html"
check_html "$tmp/pc.html" "pkg-config consumer"
# The HTML5 converter alone, with only its own .pc file; its page is the tool's.
# shellcheck disable=SC2046
g++ -o "$tmp/html5-consumer" "$tmp/consumer/html5_consumer.cpp" $(pkg-config --cflags --libs tarnock-html5) \
  || fail "the pkg-config HTML5 consumer does not build"
"$tmp/html5-consumer" "$doc" > "$tmp/html5.html"
"$prefix/bin/tarnock" --html5 --title Consumer "$doc" -o "$tmp/html5-expected.html"
cmp "$tmp/html5-expected.html" "$tmp/html5.html" || fail "pkg-config HTML5 consumer: page differs from the tool's"
for piece in '<title>Consumer</title>' '<strong>bold</strong>' '&lt;tag&gt;'; do
  grep -qF "$piece" "$tmp/html5.html" || fail "pkg-config HTML5 consumer: no $piece in the page"
done

# The e-mail library with only its own .pc file.
# shellcheck disable=SC2046
g++ -o "$tmp/mail-consumer" "$tmp/consumer/mail_consumer.cpp" $(pkg-config --cflags --libs tarnock-mail) \
  || fail "the pkg-config mail consumer does not build"
"$tmp/mail-consumer" "$mail_doc" > "$tmp/pc-mail.html"
check_mail "$tmp/pc-mail.html" "pkg-config mail consumer"

# No path of the trees in any installed file, text or binary.
for tree in "$src" "$build"; do
  leaks=$(grep -rlaF "$tree" "$tmp/root" || true)
  [ -z "$leaks" ] || fail "installed files hold $tree: ${leaks//"$tmp/root"/}"
done
echo "install test passed (Qt parts: $with_qt)"
