#!/usr/bin/env bash
# Times the tarnock tool on documents written to blow up its work or its
# output: one paragraph of unclosed typed anchors (restoring links once cost
# time quadratic in the line), a 60 KB font name used over and over (every use
# once wrote the whole name again), and a colour entry grown by 20 000 "green"
# words, used as often.
#
#   bench/hostile.sh [TARNOCK] [LIMIT_KB]
#
# DOCS="anchors-400k font-2000 ..." picks documents (default: all).
# TARNOCK defaults to the optimised build of `make run`; LIMIT_KB (default
# 4000000, 4 GB) caps the tool's address space, so a blow-up ends as a failed
# run instead of taking the machine's memory. Prints, per document, its size,
# the wall time, the peak memory and the size of the HTML.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tool=${1:-$here/build-release/cli/tarnock}
limit=${2:-4000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

header='{\rtf1\ansi{\fonttbl{\f0 Arial;}'
colors='{\colortbl ;\red255\green0\blue0;}\pard '

# COUNT TEXT: TEXT written COUNT times (through the environment, where awk
# leaves backslashes alone).
repeat() { T="$2" awk -v n="$1" 'BEGIN { for (i = 0; i < n; i++) printf "%s", ENVIRON["T"] }'; }
# COUNT FILE: one paragraph of COUNT unclosed anchors.
anchors() {
    { printf '%s}%s' "$header" "$colors"; repeat "$1" '<a href=x>'; printf 'end\\par }'; } >"$work/$2"
}
# COUNT FILE: a font of 60 000 characters, used COUNT times.
longfont() {
    { printf '%s{\\f1 ' "$header"; repeat 60000 N; printf ';}}%s' "$colors"
      repeat "$1" '\f1 x\f0 y'; printf '\\par }'; } >"$work/$2"
}

# COUNT FILE: a colour entry grown by COUNT "green" words, used COUNT times.
longcolour() {
    { printf '{\\rtf1{\\colortbl ;\\red1'; repeat "$1" '\green1'; printf '\\blue1;}\\pard '
      repeat "$1" '\cf1 x'; printf '\\par }'; } >"$work/$2"
}

anchors 40000 anchors-400k.rtf
anchors 80000 anchors-800k.rtf
longfont 2000 font-2000.rtf
longfont 20000 font-20000.rtf
longfont 94000 font-1m.rtf
longcolour 20000 colour-20000.rtf

printf '%-18s %10s %9s %12s %14s  %s\n' document rtf-bytes seconds peak-KB html-bytes status
for f in ${DOCS:-anchors-400k anchors-800k font-2000 font-20000 font-1m colour-20000}; do
    out="$work/$f.html"
    status=ok
    stats=$( (ulimit -v "$limit"; /usr/bin/time -f '%e %M' "$tool" --component "$work/$f.rtf" -o "$out" 2>&1 >/dev/null) ) || status=failed
    read -r seconds peak <<<"$(tail -n 1 <<<"$stats")"
    [ "$status" = failed ] && status="failed: $(head -n 1 <<<"$stats")"
    size=$([ -f "$out" ] && stat -c %s "$out" || echo -)
    printf '%-18s %10s %9s %12s %14s  %s\n' "$f" "$(stat -c %s "$work/$f.rtf")" "$seconds" "$peak" "$size" "$status"
done
