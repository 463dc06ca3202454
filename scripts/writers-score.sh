#!/usr/bin/env bash
# The multi-writer set (tests/writers: documents saved as RTF by LibreOffice,
# AbiWord, pandoc, latex2rtf, and hand-written Word and Mac fixtures) scored
# against LibreOffice's reading of each, with the shared scripts:
#   words      fidelity.py (visible text against the expected text, per word)
#   structure  structure.py score (tables, rows, cells, spans, list items,
#              headings, images, link targets and formatted words)
#
#   scripts/writers-score.sh                 per-file figures of tarnock (HTML5)
#   scripts/writers-score.sh --check         and fail when a file falls below
#                                            its floor in tests/writers/floors.tsv
#   scripts/writers-score.sh --raise-floors  raise the floors to today's figures
#                                            less a margin (never lowers them)
#
# TARNOCK=PATH scores that binary; otherwise the tool is built with optimisation
# in build-release/ as scripts/fidelity.sh does. Exit 77 (skipped) when
# ../shared/tools is not there.
set -euo pipefail
cd "$(dirname "$0")/.."

set_dir=tests/writers
floors=$set_dir/floors.tsv
tools=../shared/tools
py=/usr/bin/python3   # Debian's Python: the scripts need nothing else
# A floor sits this far below the figure it was set from: room for a change
# that trades a word or a count in one file for a gain elsewhere, while a
# feature lost outright (a table, the pictures, the headings) still fails.
margin=0.02
mode=${1:-}
case "$mode" in
  "" | --check | --raise-floors) ;;
  *) echo "usage: $0 [--check | --raise-floors]" >&2; exit 2 ;;
esac
if [ ! -f "$tools/fidelity.py" ] || [ ! -f "$tools/structure.py" ]; then
  echo "writers-score: the shared scoring scripts ($tools) are not there; skipped"
  exit 77
fi

if [ -n "${TARNOCK:-}" ]; then
  tool=$(realpath "$TARNOCK")
  out=$(mktemp -d)
  trap 'rm -rf "$out"' EXIT
else
  build=${RELEASE:-build-release}
  # shellcheck disable=SC2086  # CMAKE_FLAGS holds several flags
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNOCK_TESTS=OFF -DTARNOCK_GUI=OFF ${CMAKE_FLAGS:-} >/dev/null
  cmake --build "$build" --target tarnock -j "${JOBS:-2}" >/dev/null
  tool=$(realpath "$build/cli/tarnock")
  out=$build/writers
  mkdir -p "$out"
fi

"$py" "$tools/fidelity.py" "$set_dir" "$set_dir/expected_text" -- "$tool" '{in}' -o '{out}' >"$out/words.txt"
"$py" "$tools/structure.py" score "$set_dir" "$set_dir/expected_structure" -- "$tool" '{in}' -o '{out}' >"$out/structure.txt"

# One line per file: name words structure, then what the structure score lost.
join -j1 <(awk '!/^mean/ {sub(/\.rtf$/, "", $1); print $1, $2}' "$out/words.txt" | sort) \
         <(awk '!/^mean/ {sub(/\.rtf$/, "", $1); n = $1; s = $2; $1 = $2 = $3 = ""; sub(/^ +/, ""); print n, s, $0}' "$out/structure.txt" | sort) \
  >"$out/table.txt"
printf '%-16s %6s %9s  %s\n' file words structure "structure features below 1"
awk '{ lost = ""; for (i = 4; i <= NF; i++) lost = lost " " $i; printf "%-16s %6s %9s %s\n", $1, $2, $3, lost }' "$out/table.txt"
printf '%-16s %6s %9s\n' mean \
  "$(sed -n 's/^mean text fidelity: \([0-9.]*\).*/\1/p' "$out/words.txt")" \
  "$(sed -n 's/^mean structure fidelity: \([0-9.]*\).*/\1/p' "$out/structure.txt")"

case "$mode" in
  --check)
    [ -f "$floors" ] || { echo "writers-score: $floors is missing" >&2; exit 1; }
    # every file of the floors must be scored and reach both of its floors
    awk -v OFS=' ' 'FILENAME == ARGV[1] { if ($1 !~ /^#/ && NF >= 3) { w[$1] = $2; s[$1] = $3 } next }
      { seen[$1] = 1
        if (($1 in w) && ($2 + 0 < w[$1] || $3 + 0 < s[$1])) {
          printf "writers-score: %s fell below its floor: words %s (floor %s), structure %s (floor %s)\n", $1, $2, w[$1], $3, s[$1]; bad = 1 } }
      END { for (f in w) if (!(f in seen)) { printf "writers-score: %s has a floor but was not scored\n", f; bad = 1 }
            if (bad) exit 1; print "writers-score: every file at or above its floor" }' "$floors" "$out/table.txt"
    ;;
  --raise-floors)
    {
      echo "# file words structure: floors of scripts/writers-score.sh --check ($margin below the figures they were set from; --raise-floors only raises them)"
      awk -v m="$margin" 'FILENAME == ARGV[1] { if ($1 !~ /^#/ && NF >= 3) { w[$1] = $2; s[$1] = $3 } next }
        function floor2(x) { x = int((x - m) * 100 + 1e-9) / 100; return x < 0 ? 0 : x }
        { nw = floor2($2); ns = floor2($3)
          if (($1 in w) && w[$1] > nw) nw = w[$1]
          if (($1 in s) && s[$1] > ns) ns = s[$1]
          printf "%s %.2f %.2f\n", $1, nw, ns }' <(cat "$floors" 2>/dev/null || true) "$out/table.txt"
    } >"$floors.new"
    mv "$floors.new" "$floors"
    echo "writers-score: floors written to $floors"
    ;;
esac
