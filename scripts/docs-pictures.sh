#!/usr/bin/env bash
# docs/side-by-side.png: one table-and-picture document of the multi-writer set
# (tests/writers/lo_report.rtf: merged cells, shading, borders, pictures in the
# text, a table cell and the page header) as LibreOffice renders it (its PDF
# export, first page, as PNG) and as Chromium renders tarnock's page, side by
# side. Re-run it after the converter changes:
#
#   scripts/docs-pictures.sh [DOCUMENT.rtf]
#
# Needs libreoffice-writer-nogui, poppler-utils (pdftoppm) and chromium.
# TARNOCK=PATH uses that binary; otherwise the tool is built with optimisation
# in build-release/ as scripts/fidelity.sh does.
set -euo pipefail
cd "$(dirname "$0")/.."

doc=$(realpath "${1:-tests/writers/lo_report.rtf}")
out=docs/side-by-side.png
# Both sides show a Letter page: LibreOffice's at 72 dpi (612 x 792), tarnock's
# page in a window of the page's size at 96 dpi (816 x 1056), each drawn into a
# half of this many pixels wide (the page's height in proportion). Small enough
# to stay under 200 KB as a PNG.
half=520
height=$((half * 22 / 17))
for tool in soffice pdftoppm chromium; do
  command -v "$tool" >/dev/null 2>&1 || {
    echo "docs-pictures: $tool missing (apt-get install -y --no-install-recommends libreoffice-writer-nogui poppler-utils chromium)" >&2
    exit 1
  }
done
if [ -n "${TARNOCK:-}" ]; then
  tarnock=$(realpath "$TARNOCK")
else
  build=${RELEASE:-build-release}
  # shellcheck disable=SC2086  # CMAKE_FLAGS holds several flags
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF -DTARNOCK_GUI=OFF ${CMAKE_FLAGS:-} >/dev/null
  cmake --build "$build" --target tarnock -j "${JOBS:-2}" >/dev/null
  tarnock=$(realpath "$build/cli/tarnock")
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
name=$(basename "$doc" .rtf)

# LibreOffice: PDF export, first page at 72 dpi (612 px for a Letter page),
# drawn into the half's width below.
soffice "-env:UserInstallation=file://$work/lo-profile" --headless --norestore \
  --convert-to pdf --outdir "$work" "$doc" >/dev/null 2>&1
pdftoppm -png -r 72 -f 1 -l 1 -singlefile "$work/$name.pdf" "$work/libreoffice"

# tarnock: its page, as Chromium draws it in a window of a Letter page's size.
"$tarnock" "$doc" -o "$work/tarnock.html"
shot() {  # width height url png
  chromium --headless --no-sandbox --disable-gpu --hide-scrollbars --force-device-scale-factor=1 \
    --user-data-dir="$work/chromium" --window-size="$1,$2" --screenshot="$4" "$3" >/dev/null 2>&1
}
shot 816 1056 "file://$work/tarnock.html" "$work/tarnock.png"

# The two side by side, with captions, drawn by Chromium too (no image tool needed).
cat >"$work/both.html" <<HTML
<!DOCTYPE html><html><head><meta charset="utf-8"><style>
body{margin:0;background:#d8d8d8;font:14px/1.3 sans-serif;display:flex;gap:12px;padding:10px}
figure{margin:0;width:${half}px}
figcaption{margin-bottom:6px;font-weight:bold}
img{display:block;width:${half}px;height:${height}px;background:#fff;border:1px solid #999}
</style></head><body>
<figure><figcaption>LibreOffice 7 (PDF export): ${name}.rtf</figcaption><img src="libreoffice.png" alt=""></figure>
<figure><figcaption>tarnock ${name}.rtf, in Chromium</figcaption><img src="tarnock.png" alt=""></figure>
</body></html>
HTML
shot $((2 * half + 34)) $((height + 50)) "file://$work/both.html" "$work/both.png"
cp "$work/both.png" "$out"
echo "docs-pictures: $out ($(stat -c %s "$out") bytes)"
