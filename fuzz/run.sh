#!/usr/bin/env bash
# make fuzz: builds the libFuzzer targets with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, and runs each for FUZZ_SECONDS
# (default 300) one after the other. Seeds: every file under tests/data and
# the shared RTF corpus when it is there (for the converter also under a few
# option sets). The growing corpus and anything found stay in fuzz-out/ (not
# in git): a finding is a file fuzz-out/<target>/crash-..., leak-...,
# timeout-... or oom-...; copy it to tests/data/fuzz-regressions/<target>-<what>
# so that make test replays it, and fix the cause.
#
# Settings (environment): FUZZ_SECONDS, FUZZ_TARGETS (default: all built),
# FUZZ_MAX_LEN (largest input, default 16384).
set -euo pipefail
cd "$(dirname "$0")/.."

TARNOCK_FUZZ=1 bash scripts/install-deps.sh

seconds=${FUZZ_SECONDS:-300}
max_len=${FUZZ_MAX_LEN:-16384}
build=build-fuzz
out=fuzz-out
corpus_dir=../shared/corpus

echo "fuzz: building the targets in $build"
CC=clang CXX=clang++ cmake -S fuzz -B "$build" >/dev/null
cmake --build "$build" -j "${JOBS:-2}" >/dev/null

all=()
for t in convert stringlist strtoint rtfreader html5 simd mail lzfu metafile text markdown; do
  [ -x "$build/fuzz_$t" ] && all+=("$t")
done
read -r -a targets <<<"${FUZZ_TARGETS:-${all[*]}}"

# Seeds, made afresh each time.
seed_files=()
while IFS= read -r -d '' f; do seed_files+=("$f"); done < <(find tests/data tests/mail/cases -type f -print0 | sort -z)
if [ -d "$corpus_dir" ]; then
  while IFS= read -r -d '' f; do seed_files+=("$f"); done < <(find "$corpus_dir" -maxdepth 1 -name '*.rtf' -print0 | sort -z)
fi

make_seeds() {  # target directory
  local t=$1 dir=$out/$1/seeds i=0
  rm -rf "$dir"
  mkdir -p "$dir"
  if [ "$t" = metafile ]; then
    # The pictures' fixtures behind the byte that names their kind (see
    # MetafileEntry), each also with cropping.
    for f in tests/data/pictures/*.wmf tests/data/pictures/*.emf tests/data/pictures/*.dib; do
      case $f in *.wmf) k=0 ;; *.emf) k=1 ;; *) k=2 ;; esac
      i=$((i + 1))
      { printf "\\x0$k"; cat "$f"; } >"$dir/seed-$i"
      { printf "\\x0$((k + 4))"; cat "$f"; } >"$dir/seed-$i-crop"
    done
    return
  fi
  for f in "${seed_files[@]}"; do
    i=$((i + 1))
    cp "$f" "$dir/seed-$i"
    if [ "$t" = convert ]; then
      # The same text under other option sets: three bytes of option bits,
      # one byte of host settings, then the RTF (see ConvertEntry).
      { printf '\xff\xff\x07\xff'; cat "$f"; } >"$dir/seed-$i-all"
      { printf '\xe9\x60\x00\x1e'; cat "$f"; } >"$dir/seed-$i-css"
      { printf '\x00\x9a\x01\x61'; cat "$f"; } >"$dir/seed-$i-text"
    fi
    if [ "$t" = html5 ]; then
      # One option byte first (see Html5Entry): fragment with inline
      # styles, and no styles with hidden text and no pictures.
      { printf '\x03'; cat "$f"; } >"$dir/seed-$i-inline"
      { printf '\x64'; cat "$f"; } >"$dir/seed-$i-plain"
    fi
    if [ "$t" = text ]; then
      # One option byte first (see TextEntry): every option on.
      { printf '\x0f'; cat "$f"; } >"$dir/seed-$i-all"
    fi
  done
}

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

summary=$out/summary.txt
mkdir -p "$out"
printf '%-11s %8s %12s %10s %8s %8s  %s\n' target seconds runs runs/s cov corpus findings >"$summary"
found=0
for t in "${targets[@]}"; do
  make_seeds "$t"
  mkdir -p "$out/$t/corpus"
  dict=()
  case $t in convert | rtfreader | html5 | simd | mail | text | markdown) dict=(-dict=fuzz/rtf.dict) ;; esac
  log=$out/$t.log
  echo "fuzz: $t for ${seconds}s (log in $log)"
  set +e
  "$build/fuzz_$t" "$out/$t/corpus" "$out/$t/seeds" "${dict[@]}" -max_total_time="$seconds" \
    -max_len="$max_len" -timeout=20 -rss_limit_mb=2560 -print_final_stats=1 \
    -artifact_prefix="$out/$t/" >"$log" 2>&1
  status=$?
  set -e
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  rate=$(grep -o 'exec/s: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  corp=$(grep -o 'corp: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
  findings=$(find "$out/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  if [ "$findings" -gt 0 ] || [ "$status" -ne 0 ]; then
    found=1
    echo "fuzz: $t stopped with status $status; findings:"
    find "$out/$t" -maxdepth 1 \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \)
    grep -m3 -E 'ERROR|runtime error|rule broken|deadly signal' "$log" || true
  fi
  printf '%-11s %8s %12s %10s %8s %8s  %s\n' "$t" "$seconds" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${corp:-?}" \
    "$findings" >>"$summary"
done

echo
cat "$summary"
exit $found
