#!/usr/bin/env bash
# make bench: builds with optimisation in build-bench, generates the
# rich-edit-style documents there (1, 10 and 50 MB; not kept in git), and
# prints the median MB/s of the baseline scanner, of ConvertRTFString with the
# demo's options and with toUseCSS, of the tarnock tool end to end with its
# peak memory, and of reading each document into the Qt rich edit control next
# to Qt's own import of the converter's HTML; then files per second for many
# small documents (bench/batch.py). Ends with the targets.
#
# Qt's HTML import slows down far faster than the document grows (over a
# minute for the 1 MB document), so it runs on two small documents of the same
# kind (0.1 and 0.25 MB) and once on the 1 MB one, and the rich edit's larger
# figures are put against that.
#
# Settings (environment): BENCH_RUNS (runs per figure, default 5; the 1 MB
# document gets four times as many), BENCH_SIZES (default "1 10 50"),
# BENCH_QT_RUNS (default 3), BENCH_QT_SIZES (documents for Qt's HTML import,
# default "0.1 0.25"), BENCH_QT_HTML_MAX_MB (largest document for Qt's HTML
# import, default 1), BENCH_BATCH=0 (skip the batch figures), BENCH_BATCH_FILES
# (default 10000), BENCH_BATCH_RUNS (default 3), BENCH_BATCH_DIR (where the set
# goes; default a folder in /dev/shm), JOBS (build jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

TARNOCK_BENCH=1 bash scripts/install-deps.sh

build=build-bench
runs=${BENCH_RUNS:-5}
sizes=${BENCH_SIZES:-"1 10 50"}
qt_runs=${BENCH_QT_RUNS:-3}
qt_sizes=${BENCH_QT_SIZES:-"0.1 0.25"}
qt_html_max_mb=${BENCH_QT_HTML_MAX_MB:-1}
jobs=${JOBS:-2}

echo "bench: configuring and building the optimised build in $build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNOCK_BENCH=ON -DTARNOCK_TESTS=OFF >/dev/null
cmake --build "$build" --target tarnock_rtfgen tarnock_bench tarnock_bench_rtf tarnock -j "$jobs" >/dev/null
have_python=0
if cmake --build "$build" --target help 2>/dev/null | grep 'tarnock_python' >/dev/null; then
  cmake --build "$build" --target tarnock_python -j "$jobs" >/dev/null && have_python=1
fi
have_qt=0
if cmake --build "$build" --target help 2>/dev/null | grep 'tarnock_bench_qt' >/dev/null; then
  cmake --build "$build" --target tarnock_bench_qt -j "$jobs" >/dev/null && have_qt=1
fi

data=$build/bench-data
mkdir -p "$data"
files=()
for mb in $sizes; do
  f=$data/richedit-${mb}mb.rtf
  "$build/bench/tarnock_rtfgen" "$mb" "$f"
  files+=("$f")
done

# The tool with the demo's options and settings.
"$build/bench/tarnock_bench" --print-template >"$data/template.html"
tool_args=(
  -O "toUseColors,toUseDefaultFont,toUseTitle,toWrapHTML,toOptimize,toProcessFontFace,toProcessFontSize,toMoreCompatible,toHyperlinks,toNoClosingTags,toUseTemplate,toEmbeddedHTML"
  --template "$data/template.html" --default-font "Arial,Helvetica" --default-size 10
  --body-option "BGCOLOR=#CCCCCC" --title "Tarnock benchmark"
)
bench_args=(--runs "$runs" --tool "$build/cli/tarnock")
for a in "${tool_args[@]}"; do bench_args+=(--tool-arg "$a"); done

echo
echo "Tarnock benchmark, $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD 2>/dev/null || echo '?')"
echo "$(nproc) cores: $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(g++ --version | head -1)"
echo "MB = 10^6 bytes; each figure is the median of its runs; ratios are to the baseline of the same run."
echo
"$build/bench/tarnock_bench" "${bench_args[@]}" "${files[@]}"

if [ "$have_qt" = 1 ]; then
  echo
  echo "Rich edit control: TRichEdit::SetRTF against QTextDocument::setHtml of the converter's HTML"
  qt_files=()
  for mb in $qt_sizes; do
    f=$data/richedit-${mb}mb.rtf
    "$build/bench/tarnock_rtfgen" "$mb" "$f"
    qt_files+=("$f")
  done
  QT_QPA_PLATFORM=offscreen "$build/bench/tarnock_bench_qt" --runs "$qt_runs" --html-max-mb "$qt_html_max_mb" \
    "${qt_files[@]}" "${files[@]}"
else
  echo
  echo "Rich edit control: not built (needs Qt 6 and qtplatform/), no figures"
fi

# Many small documents: the batch mode with one and two threads, and the Dask
# example with two workers. The set lives in memory (/dev/shm) where it can:
# on a disk every output's fsync, not the conversion, sets the pace.
if [ "${BENCH_BATCH:-1}" != 0 ]; then
  echo
  echo "Batch: ${BENCH_BATCH_FILES:-10000} generated documents of 2 to 20 KB"
  batch_root=${BENCH_BATCH_DIR:-}
  if [ -z "$batch_root" ]; then
    if [ -d /dev/shm ] && [ -w /dev/shm ]; then batch_root=$(mktemp -d /dev/shm/tarnock-bench-XXXXXX)
    else batch_root=$(mktemp -d "$PWD/$build/batch-XXXXXX"); fi
  fi
  trap 'rm -rf "$batch_root"' EXIT
  "$build/bench/tarnock_rtfgen" --set "${BENCH_BATCH_FILES:-10000}" 2 20 "$batch_root/set"
  dask_flag=()
  if [ "$have_python" = 1 ] && /usr/bin/python3 -c "import distributed" 2>/dev/null; then
    export PYTHONPATH="$PWD/$build/python${PYTHONPATH:+:$PYTHONPATH}"
  else
    echo "  (no Python module or no dask.distributed: the Dask figure is left out)"
    dask_flag=(--no-dask)
  fi
  /usr/bin/python3 bench/batch.py --tool "$build/cli/tarnock" --example examples/dask_convert.py \
    --set "$batch_root/set" --out "$batch_root" --runs "${BENCH_BATCH_RUNS:-3}" "${dask_flag[@]}"
  rm -rf "$batch_root"
fi

# Instruction counts do not depend on what else the machine is doing: one
# conversion of the smallest document under callgrind, counted inside the
# measured function only.
if command -v valgrind >/dev/null && [ "${BENCH_CALLGRIND:-1}" != 0 ]; then
  f=${files[0]}
  bytes=$(stat -c %s "$f")
  echo
  echo "Instructions per input byte (callgrind, $(basename "$f"), warm-up and one run):"
  base_ir=
  for entry in "baseline:tarnock::bench::BaselineScan*:baseline scanner" \
               "convert:tarnock::TTarnock::ConvertRTFString*:ConvertRTFString (demo options)" \
               "css:tarnock::TTarnock::ConvertRTFString*:ConvertRTFString +toUseCSS"; do
    IFS=: read -r series fn label <<<"${entry//::/@}"
    fn=${fn//@/::}
    ir=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$fn" \
           "$build/bench/tarnock_bench" --only "$series" --runs 1 "$f" 2>&1 >/dev/null |
         sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
    [ -n "$ir" ] || continue
    per_byte=$(awk -v ir="$ir" -v b="$bytes" 'BEGIN { printf "%.1f", ir / 2 / b }')
    [ -n "$base_ir" ] || base_ir=$ir
    ratio=$(awk -v a="$base_ir" -v b="$ir" 'BEGIN { printf "%.2fx", a / b }')
    printf '  %-34s %9s instructions/byte   %s\n' "$label" "$per_byte" "$([ "$series" = baseline ] || echo "$ratio baseline speed by instructions")"
  done
fi

# Instructions per input byte that callgrind counts in function FN of
# BENCH run with --only SERIES on FILE, or the first file (the bench runs it twice:
# a warm-up and the measured run); nothing when valgrind is missing or
# BENCH_CALLGRIND=0.
per_byte() {
  local bench=$1 series=$2 fn=$3 f=${4:-${files[0]}} ir
  command -v valgrind >/dev/null && [ "${BENCH_CALLGRIND:-1}" != 0 ] || return 0
  ir=$(valgrind --tool=callgrind --callgrind-out-file=/dev/null --toggle-collect="$fn" \
         "$build/bench/$bench" --only "$series" --runs 1 "$f" 2>&1 >/dev/null |
       sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  [ -z "$ir" ] || awk -v ir="$ir" -v b="$(stat -c %s "$f")" 'BEGIN { printf "%.1f", ir / 2 / b }'
}

# One converter's callgrind figure, against TARGET when one is given.
report_per_byte() {
  local label=$1 figure=$2 target=${3:-}
  [ -n "$figure" ] || return 0
  if [ -z "$target" ]; then
    printf '  %-52s %7s\n' "$label instructions/byte ($(basename "${files[0]}"))" "$figure"
    return
  fi
  printf '  %-52s %7s <= %-5s %s\n' "$label instructions/byte ($(basename "${files[0]}"))" "$figure" "$target" \
    "$(awk -v p="$figure" -v t="$target" 'BEGIN { print (p <= t ? "met" : "MISSED") }')"
}

# The RTF reader library (rtf/): MB/s with a handler that does nothing, and
# its instructions per input byte beside the baseline's.
echo
echo "RTF reader (rtf/, a handler that does nothing) beside the baseline scanner:"
"$build/bench/tarnock_bench_rtf" --runs "$runs" "${files[@]}"
for entry in "baseline|tarnock::bench::BaselineScan*|baseline scanner" \
             "read|*ReadWithNothing*|RTF reader, nothing handled"; do
  IFS='|' read -r series fn label <<<"$entry"
  figure=$(per_byte tarnock_bench_rtf "$series" "$fn")
  [ -n "$figure" ] || continue
  printf '  %-34s %9s instructions/byte%s\n' "$label" "$figure" \
    "$([ "$series" = read ] && echo "   (target: at most 30)")"
done

# The HTML5 converter: in process and tarnock --html5 end to end against the
# baseline of the same run, unrtf for scale, peak memory, and its callgrind
# count in process.
echo
if cmake --build "$build" --target tarnock_bench_html5 -j "$jobs" >/dev/null 2>&1; then
  echo "HTML5 converter (tarnock --html5)"
  html5_args=(--runs "$runs" --tool "$build/cli/tarnock")
  if command -v unrtf >/dev/null; then html5_args+=(--unrtf "$(command -v unrtf)"); fi
  "$build/bench/tarnock_bench_html5" "${html5_args[@]}" "${files[@]}"
  report_per_byte "html5::Convert" "$(per_byte tarnock_bench_html5 convert 'tarnock::html5::Convert*')" 50
else
  echo "HTML5 converter: not built (needs html5/ and rtf/), no figures"
fi

# The plain-text converter: in process and tarnock --to text end to end
# against the baseline of the same run, peak memory, and its callgrind count
# in process (the string form).
echo
if cmake --build "$build" --target tarnock_bench_text -j "$jobs" >/dev/null 2>&1; then
  echo "Text converter (tarnock --to text)"
  "$build/bench/tarnock_bench_text" --runs "$runs" --tool "$build/cli/tarnock" "${files[@]}"
  report_per_byte "text::Convert" "$(per_byte tarnock_bench_text convert 'tarnock::text::Convert*')" 30
else
  echo "Text converter: not built (needs text/ and rtf/), no figures"
fi

# The Markdown converter in process, beside the HTML5 converter of the same
# run, and its callgrind count.
echo
if cmake --build "$build" --target tarnock_bench_markdown -j "$jobs" >/dev/null 2>&1; then
  echo "Markdown converter (tarnock --to markdown)"
  "$build/bench/tarnock_bench_markdown" --runs "$runs" "${files[@]}"
  report_per_byte "markdown::Convert" "$(per_byte tarnock_bench_markdown markdown 'tarnock::markdown::Convert*')"
else
  echo "Markdown converter: not built (needs markdown/), no figures"
fi

# E-mail bodies: a generated Outlook body (the sender's HTML wrapped in RTF),
# the recovered message beside the RTF side of the same bytes, and the
# callgrind count of each.
echo
if cmake --build "$build" --target tarnock_bench_mail -j "$jobs" >/dev/null 2>&1; then
  echo "E-mail bodies (tarnock --html5 --encapsulated html against --encapsulated rtf)"
  mail=$data/mail-2mb.rtf
  "$build/bench/tarnock_rtfgen" --mail 2 "$mail"
  "$build/bench/tarnock_bench_mail" --runs "$runs" "$mail"
  for series in rtf html; do
    figure=$(per_byte tarnock_bench_mail "$series" 'tarnock::mail::Convert*' "$mail")
    [ -z "$figure" ] || printf '  %-52s %7s\n' "mail::Convert, $series side, instructions/byte" "$figure"
  done
else
  echo "E-mail bodies: not built (needs mail/ and gumbo), no figures"
fi

# The WebAssembly module under Node against the native tool.
echo
bash bench/web.sh "$build" "$runs"
