#!/usr/bin/env bash
# The WebAssembly module's MB/s under Node next to the native tool's, on the
# 10 MB benchmark document (bench/run.sh calls it; it can run alone once
# run.sh has built build-bench):
#   bash bench/web.sh [BUILD_DIR [RUNS]]
# Builds the module (as make wasm does) in build-wasm first.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-bench}
runs=${2:-5}
wasm=${WASM:-build-wasm}
doc=$build/bench-data/richedit-10mb.rtf

if ! command -v emcc >/dev/null || ! command -v node >/dev/null; then
  echo "WebAssembly module: emscripten or Node missing (scripts/install-deps.sh installs them), no figures"
  exit 0
fi
echo "WebAssembly module under Node (node $(node --version), emcc $(emcc --version | head -1 | sed 's/.* \([0-9][0-9.]*\) .*/\1/'))"
NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B "$wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1
NODE_PATH=/usr/share/nodejs cmake --build "$wasm" -j "${JOBS:-2}" >/dev/null
if [ ! -f "$wasm/web/site/tarnock.mjs" ]; then
  echo "  module not built (needs html5/ and rtf/), no figures"
  exit 0
fi
[ -f "$doc" ] || "$build/bench/tarnock_rtfgen" 10 "$doc"
node bench/WasmBench.mjs --site "$wasm/web/site" --tool "$build/cli/tarnock" --runs "$runs" "$doc"
