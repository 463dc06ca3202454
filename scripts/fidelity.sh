#!/usr/bin/env bash
# make fidelity: the two corpus figures for both converters. Builds the tool
# with optimisation, then runs the shared scripts over ../shared/corpus:
#   words      fidelity.py (visible text against LibreOffice's, per word)
#   structure  structure.py score (tables, rows, cells, list items, headings,
#              images, link targets and formatted words)
# once for the component converter (tarnock --component) and once for the HTML5
# converter (tarnock, its default); then words for the text converter
# (tarnock --to text). Each run's per-file lines stay in build-release/fidelity/
# for looking at the worst files; the five lowest of each are printed.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${RELEASE:-build-release}
corpus=../shared/corpus
tools=../shared/tools
py=/usr/bin/python3   # Debian's Python: the scripts need nothing else, html5lib lives there
if [ ! -d "$corpus" ] || [ ! -f "$tools/fidelity.py" ]; then
  echo "fidelity: the shared corpus ($corpus) or its tools ($tools) are not there; nothing to measure"
  exit 0
fi

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF -DTARNOCK_GUI=OFF ${CMAKE_FLAGS:-} >/dev/null
cmake --build "$build" --target tarnock -j "${JOBS:-2}" >/dev/null
tool=$(realpath "$build/cli/tarnock")
out=$build/fidelity
mkdir -p "$out"

run() {  # name script-args... -- command...
  local name=$1
  shift
  "$py" "$@" >"$out/$name.txt"
}
printf '%-28s %8s %10s\n' converter words structure
for conv in component html5; do
  args=("$tool" "--to" "$([ "$conv" = html5 ] && echo html5 || echo html4)")
  run "$conv-words" "$tools/fidelity.py" "$corpus" "$corpus/expected_text" -- "${args[@]}" '{in}' -o '{out}'
  run "$conv-structure" "$tools/structure.py" score "$corpus" "$corpus/expected_structure" -- "${args[@]}" '{in}' -o '{out}'
  words=$(sed -n 's/^mean text fidelity: \([0-9.]*\).*/\1/p' "$out/$conv-words.txt")
  structure=$(sed -n 's/^mean structure fidelity: \([0-9.]*\).*/\1/p' "$out/$conv-structure.txt")
  label=$([ "$conv" = html5 ] && echo "tarnock (HTML5)" || echo "tarnock --component")
  printf '%-28s %8s %10s\n' "$label" "$words" "$structure"
done
# The plain-text converter: its text read as it is (fidelity.py --text);
# structure has no meaning for plain text.
run text-words "$tools/fidelity.py" "$corpus" "$corpus/expected_text" --text -- "$tool" --to text '{in}' -o '{out}'
words=$(sed -n 's/^mean text fidelity: \([0-9.]*\).*/\1/p' "$out/text-words.txt")
printf '%-28s %8s %10s\n' "tarnock --to text" "$words" "-"
echo
echo "Targets for --html5: words mean >= 0.98 and no file below 0.90; structure mean >= 0.92."
echo "Target for --to text: words mean >= 0.995."
lowest=$(grep -v '^mean' "$out/html5-words.txt" | sort -k2 -n | head -1 | awk '{print $2, $1}')
echo "Lowest words file with --html5: $lowest"
for f in html5-words html5-structure; do
  echo
  echo "Five lowest ($f; every file in $out/$f.txt):"
  grep -v '^mean' "$out/$f.txt" | sort -k2 -n | head -5 | sed 's/^/  /'
done
