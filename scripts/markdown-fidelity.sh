#!/usr/bin/env bash
# The Markdown converter's corpus figures, beside the HTML5 converter's
# structure on the same documents. Each document goes through
#   tarnock --to markdown | cmark-gfm --unsafe -e table -e strikethrough -e autolink
# (raw HTML kept: the tables and spans the converter writes as HTML count),
# and the shared scripts score that HTML over ../shared/corpus:
#   words      fidelity.py against LibreOffice's visible text
#   structure  structure.py score
# Targets: words >= 0.99, structure >= 0.95 and within 0.02 of the HTML5
# converter's. The per-file lines stay in $build/fidelity/markdown-*.txt.
#
#   scripts/markdown-fidelity.sh            builds build-release/ (RELEASE=dir for another)
#   TOOL=build/cli/tarnock scripts/markdown-fidelity.sh   uses that tool as it is
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RELEASE:-build-release}
corpus=../shared/corpus
tools=../shared/tools
py=/usr/bin/python3
if [ ! -d "$corpus" ] || [ ! -f "$tools/fidelity.py" ]; then
  echo "markdown-fidelity: the shared corpus ($corpus) or its tools ($tools) are not there; nothing to measure"
  exit 0
fi
if ! command -v cmark-gfm >/dev/null; then
  echo "markdown-fidelity: cmark-gfm is not installed (Debian: cmark-gfm)" >&2
  exit 1
fi
if [ -n "${TOOL:-}" ]; then
  tool=$(realpath "$TOOL")
  out=$(dirname "$tool")/../fidelity
else
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF -DTARNOCK_GUI=OFF ${CMAKE_FLAGS:-} >/dev/null
  cmake --build "$build" --target tarnock -j "${JOBS:-2}" >/dev/null
  tool=$(realpath "$build/cli/tarnock")
  out=$build/fidelity
fi
mkdir -p "$out"

# The commands the scripts run for each document: RTF in, rendered HTML out;
# once with the extensions named above, once with GitHub's footnotes too
# (the converter's notes are plain links and read the same either way).
render=$(mktemp -d)
trap 'rm -rf "$render"' EXIT
for ext in "" "-e footnotes"; do
  cat >"$render/render${ext:+-footnotes}" <<SCRIPT
#!/bin/sh
"$tool" --to markdown "\$1" | cmark-gfm --unsafe -e table -e strikethrough -e autolink $ext >"\$2"
SCRIPT
  chmod +x "$render/render${ext:+-footnotes}"
done

score() {  # name render
  "$py" "$tools/fidelity.py" "$corpus" "$corpus/expected_text" -- "$2" '{in}' '{out}' >"$out/$1-words.txt"
  "$py" "$tools/structure.py" score "$corpus" "$corpus/expected_structure" -- "$2" '{in}' '{out}' \
    >"$out/$1-structure.txt"
}
mean() { sed -n "s/^mean $2 fidelity: \([0-9.]*\).*/\1/p" "$out/$1.txt"; }
score markdown "$render/render"
score markdown-footnotes "$render/render-footnotes"
"$py" "$tools/structure.py" score "$corpus" "$corpus/expected_structure" -- "$tool" --to html5 '{in}' -o '{out}' \
  >"$out/html5-structure.txt"
printf '%-44s %8s %10s\n' converter words structure
printf '%-44s %8s %10s\n' "tarnock --to markdown" "$(mean markdown-words text)" "$(mean markdown-structure structure)"
printf '%-44s %8s %10s\n' "tarnock --to markdown (rendered with footnotes)" "$(mean markdown-footnotes-words text)" \
  "$(mean markdown-footnotes-structure structure)"
printf '%-44s %8s %10s\n' "tarnock (HTML5)" "" "$(mean html5-structure structure)"
for f in markdown-words markdown-structure; do
  echo
  echo "Five lowest ($f; every file in $out/$f.txt):"
  grep -v '^mean' "$out/$f.txt" | sort -k2 -n | head -5 | sed 's/^/  /'
done
