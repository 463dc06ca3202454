#!/usr/bin/env bash
# Re-creates the writer-made RTF of this folder from sources/, each saved by the
# program whose name it carries, then (with --expected) LibreOffice's reading of
# every RTF here as expected_text/ and expected_structure/.
#
#   bash tests/writers/make.sh              # the RTF of the writers
#   bash tests/writers/make.sh --expected   # and the references
#
# Needs (Debian 12): apt-get install -y --no-install-recommends
#   libreoffice-writer-nogui abiword pandoc latex2rtf
# The committed files were made with LibreOffice 7.4.7.2, AbiWord 3.0.5,
# pandoc 2.17.1.1, latex2rtf 2.3.18 and this project's Qt writer. The
# hand-written fixtures (word_*, mac_*) come from sources/*.rtf.in with the
# pictures put in as hex; sources/images.py made sources/images/ once (it needs
# python3-pil for the JPEG).
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
SRC="$HERE/sources"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC SOURCE_DATE_EPOCH=0
for tool in soffice abiword pandoc latex2rtf; do
    command -v "$tool" >/dev/null 2>&1 || {
        echo "make.sh: $tool missing; apt-get install -y --no-install-recommends libreoffice-writer-nogui abiword pandoc latex2rtf" >&2
        exit 1
    }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
# a private profile: never hand the files to another soffice already running
lo() { soffice "-env:UserInstallation=file://$WORK/lo-profile" --headless --norestore "$@" >/dev/null 2>&1; }

# The .fodt.in sources name their pictures by placeholder (@LOGO_PNG@ ...), so
# they stay readable; the pictures go in as base64 here.
fill() {  # in out
    sed -e "s|@LOGO_PNG@|$(base64 -w0 "$SRC/images/logo.png")|" \
        -e "s|@CHART_PNG@|$(base64 -w0 "$SRC/images/chart.png")|" \
        -e "s|@PHOTO_JPG@|$(base64 -w0 "$SRC/images/photo.jpg")|" \
        -e "s|@PLAN_WMF@|$(base64 -w0 "$SRC/images/plan.wmf")|" "$1" > "$2"
}

# hex lines of 128 digits, as Word writes a picture's bytes
hex() { od -An -v -tx1 "$1" | tr -d ' \n' | fold -w128; }
# Word and the Mac, by hand: the metafile goes in without its 22-byte placeable
# header, which \wmetafile data never has.
tail -c +23 "$SRC/images/stamp.wmf" > "$WORK/stamp.records"
tail -c +23 "$SRC/images/plan.wmf" > "$WORK/plan.records"
for src in "$SRC"/*.rtf.in; do
    name="$(basename "$src" .rtf.in)"
    /usr/bin/python3 - "$src" "$HERE/$name.rtf" \
        "LOGO_PNG_HEX=$(hex "$SRC/images/logo.png")" "CHART_PNG_HEX=$(hex "$SRC/images/chart.png")" \
        "STAMP_WMF_HEX=$(hex "$WORK/stamp.records")" "PLAN_WMF_HEX=$(hex "$WORK/plan.records")" \
        "SHAPES_EMF_HEX=$(hex "$SRC/images/shapes.emf")" "STAMP_DIB_HEX=$(hex "$SRC/images/stamp.dib")" <<'PY'
import sys
text = open(sys.argv[1], encoding="latin-1").read()
for pair in sys.argv[3:]:
    key, value = pair.split("=", 1)
    text = text.replace("@%s@" % key, value)
open(sys.argv[2], "w", encoding="latin-1", newline="").write(text)
PY
done

# LibreOffice Writer
for src in "$SRC"/lo_*.fodt.in; do
    name="$(basename "$src" .fodt.in)"
    fill "$src" "$WORK/$name.fodt"
    lo --convert-to 'rtf:Rich Text Format' --outdir "$WORK" "$WORK/$name.fodt"
    cp "$WORK/$name.rtf" "$HERE/$name.rtf"
done

# AbiWord
for src in "$SRC"/abiword_*.abw.in; do
    name="$(basename "$src" .abw.in)"
    fill "$src" "$WORK/$name.abw"
    abiword --to=rtf -o "$HERE/$name.rtf" "$WORK/$name.abw"
done

# pandoc (a standalone document: pandoc's RTF writer alone writes a body)
(cd "$SRC" && pandoc --standalone -f markdown -t rtf pandoc_guide.md -o "$HERE/pandoc_guide.rtf")

# latex2rtf (run in a copy: it writes .aux and other files beside the source)
cp -r "$SRC/latex_paper.tex" "$SRC/images" "$WORK/"
(cd "$WORK" && latex2rtf -o latex_paper.rtf latex_paper.tex >/dev/null 2>&1 && cp latex_paper.rtf "$HERE/latex_paper.rtf")

# The Qt rich edit controls' own writer (qtrtf::WriteRtf), through the tool
# tests/writers/CMakeLists.txt builds with the GUI parts: QT_SAVE names it, else
# it is looked for in build/. Without it the committed qt_memo.rtf stays.
QT_SAVE=${QT_SAVE:-$HERE/../../build/tests/writers/writers_qt_save}
if [ -x "$QT_SAVE" ]; then
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$WORK" ASAN_OPTIONS=detect_leaks=0 \
        "$QT_SAVE" "$SRC/qt_memo.html" "$HERE/qt_memo.rtf"
else
    echo "make.sh: $QT_SAVE not built (cmake --build build --target writers_qt_save); qt_memo.rtf kept" >&2
fi

echo "make.sh: writer documents made in $HERE"
[ "${1:-}" = --expected ] || exit 0

# References: LibreOffice's reading, as ../shared/corpus has it: its plain text
# ("Text (encoded)", UTF-8) and the structure signature of its HTML export. Where
# it plainly misreads, the change is made here and said in README.md:
# - the text gets what the text filter leaves out and a page shows (the page
#   header and footer, the notes), from the HTML export (reference.py text);
# - FROM_SOURCE: read from the writer's source, not from the RTF;
# - FIX: counts set by hand; TEXT_FIX: a sed expression on the text.
FROM_SOURCE=(lo_letter)
FIX=(
    "lo_report ol_li=7"
    "word_grid span=10"
    "pandoc_guide h=4"
    "qt_memo ol_li=3 ul_li=2"
    "word_de h=4"
)
TEXT_FIX=(
    "qt_memo s/^        [12]\\. /        • /"
    "word_de s/\\xef\\x81\\xa1/α/; s/\\xef\\x81\\x97/Ω/; s/\\xef\\x81\\x93/Σ/"
    "word_de s/ (interner Vermerk: nicht veröffentlichen)//; s/^Der alte Satz entfällt\\. //"
    "word_de s/^    1\\. Hauptleitung/    I. Hauptleitung/; s/^    2\\. /    II. /; s/^    3\\. Ring/    III. Ring/"
)
TOOLS="$HERE/../../../shared/tools"
[ -f "$TOOLS/structure.py" ] || { echo "make.sh: $TOOLS/structure.py missing" >&2; exit 1; }
lo --convert-to 'txt:Text (encoded):UTF8' --outdir "$WORK/txt" "$HERE"/*.rtf
lo --convert-to 'html:HTML (StarWriter)' --outdir "$WORK/html" "$HERE"/*.rtf
for name in "${FROM_SOURCE[@]}"; do
    lo --convert-to 'txt:Text (encoded):UTF8' --outdir "$WORK/txt" "$WORK/$name.fodt"
    lo --convert-to 'html:HTML (StarWriter)' --outdir "$WORK/html" "$WORK/$name.fodt"
done
mkdir -p "$HERE/expected_text" "$HERE/expected_structure"
for f in "$HERE"/*.rtf; do
    name="$(basename "$f" .rtf)"
    /usr/bin/python3 "$HERE/reference.py" text "$WORK/txt/$name.txt" "$WORK/html/$name.html" > "$HERE/expected_text/$name.txt"
done
/usr/bin/python3 "$TOOLS/structure.py" expect "$HERE" "$WORK/html" "$HERE/expected_structure"
for fix in "${FIX[@]}"; do
    read -r name counts <<<"$fix"
    # shellcheck disable=SC2086  # one argument per count
    /usr/bin/python3 "$HERE/reference.py" fix "$HERE/expected_structure/$name.json" $counts
done
for fix in "${TEXT_FIX[@]}"; do
    read -r name expression <<<"$fix"
    sed -i "$expression" "$HERE/expected_text/$name.txt"
done
echo "make.sh: references made in $HERE/expected_text and expected_structure"
