#!/usr/bin/env bash
# The Python package as a Python user gets it, offline, with Debian's build
# tools: a wheel from `python3 -m build --no-isolation --wheel`, then
# `pip install --no-build-isolation .` into a virtual environment, after which
# a fresh interpreter (no PYTHONPATH, outside the tree) imports and converts.
# Both run on a copy of the source tree in a temporary folder.
#
#   pip_test.sh SOURCE_DIR VERSION
set -euo pipefail
src=$(cd "$1" && pwd -P)
version=$2
python=/usr/bin/python3
unset MAKEFLAGS MFLAGS MAKELEVEL PYTHONPATH
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

for module in setuptools wheel build venv pip; do
  "$python" -c "import $module" 2>/dev/null || { echo "SKIP: python3's $module module is missing"; exit 0; }
done

# The tree without build folders, as a clone has it.
mkdir "$tmp/src"
(cd "$src" && tar --exclude='./build*' --exclude=./.git --exclude=./fuzz-out -cf - .) | tar -xf - -C "$tmp/src"

# The wheel: the extension module and the typing files inside, MIT in the metadata.
(cd "$tmp/src" && "$python" -m build --no-isolation --wheel --outdir "$tmp/dist" . >"$tmp/build.log" 2>&1) \
  || { tail -30 "$tmp/build.log"; fail "python3 -m build failed"; }
wheel=$(ls "$tmp"/dist/tarnock-"$version"-*.whl 2>/dev/null) || fail "no wheel tarnock-$version-*.whl in $(ls "$tmp/dist")"
"$python" - "$wheel" <<'PY' || fail "the wheel's contents"
import sys, zipfile
names = zipfile.ZipFile(sys.argv[1]).namelist()
need = ["tarnock/__init__.py", "tarnock/__init__.pyi", "tarnock/py.typed"]
missing = [n for n in need if n not in names]
if missing or not any(n.startswith("tarnock/_tarnock.") and n.endswith(".so") for n in names):
    sys.exit("wheel lacks %s in %s" % (missing or "the extension module", names))
meta = zipfile.ZipFile(sys.argv[1]).read([n for n in names if n.endswith(".dist-info/METADATA")][0]).decode()
if "License: MIT" not in meta:
    sys.exit("no MIT licence in the metadata")
PY

# pip from the source folder, into a virtual environment that sees Debian's
# setuptools; --no-index keeps it offline.
"$python" -m venv --system-site-packages "$tmp/venv"
(cd "$tmp" && "$tmp/venv/bin/pip" install --no-build-isolation --no-index "$tmp/src" >"$tmp/pip.log" 2>&1) \
  || { tail -30 "$tmp/pip.log"; fail "pip install failed"; }

cp "$src/tests/data/cli/hello.rtf" "$tmp/hello.rtf"
out=$(cd / && env -i HOME="$tmp" PATH=/usr/bin:/bin "$tmp/venv/bin/python" - "$tmp" <<'PY'
import os, sys, tarnock
folder = sys.argv[1]
assert tarnock.__file__.startswith(os.path.join(folder, "venv")), tarnock.__file__
page = tarnock.to_html5_file(os.path.join(folder, "hello.rtf"), os.path.join(folder, "hello.html"))
assert "<strong>bold</strong>" in page and open(os.path.join(folder, "hello.html"), encoding="utf-8").read() == page
assert "Hello" in tarnock.to_html5("{\\rtf1 Hello}", fragment=True)
print(tarnock.__version__)
PY
) || fail "the installed package does not import or convert"
[ "$out" = "$version" ] || fail "tarnock.__version__ is $out, not $version"
echo "pip test passed: $(basename "$wheel"), pip install into a virtual environment"
