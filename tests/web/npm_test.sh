#!/usr/bin/env bash
# The npm package as a web developer gets it, offline: `npm pack` of the
# package folder, `npm install` of the tarball into a new project whose Node
# script converts a file, and esbuild bundling that project for the browser
# (no node: module resolved statically, the .wasm beside the bundle), the
# bundle then run from its own folder.
#
#   npm_test.sh PACKAGE_DIR TOOL DOCUMENT
set -euo pipefail
package=$(cd "$1" && pwd -P)
tool=$2
document=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
for program in node npm esbuild; do
  command -v $program >/dev/null || { echo "SKIP: $program not found"; exit 77; }
done
[ -f "$package/tarnock.wasm" ] || { echo "SKIP: no npm package at $package (make wasm)"; exit 77; }
export npm_config_cache=$tmp/npm-cache npm_config_offline=true npm_config_audit=false npm_config_fund=false \
       npm_config_update_notifier=false

(cd "$tmp" && npm pack "$package" --silent >/dev/null) || fail "npm pack failed"
tarball=$(ls "$tmp"/tarnock-*.tgz) || fail "npm pack made no tarball"
listing=$(tar -tzf "$tarball")
for f in package/package.json package/tarnock.mjs package/tarnock.wasm package/index.d.ts package/README.md \
         package/LICENSE; do
  grep -qxF "$f" <<<"$listing" || fail "the tarball lacks $f"
done

mkdir "$tmp/app"
cp "$document" "$tmp/app/doc.rtf"
cat > "$tmp/app/package.json" <<'JSON'
{ "name": "app", "version": "1.0.0", "private": true, "type": "module" }
JSON
(cd "$tmp/app" && npm install --silent "$tarball" >/dev/null) || fail "npm install of the tarball failed"
cat > "$tmp/app/convert.mjs" <<'JS'
import { readFileSync, writeFileSync } from 'node:fs';
import { toHtml5 } from 'tarnock';
writeFileSync(process.argv[3], toHtml5(readFileSync(process.argv[2])));
JS
(cd "$tmp/app" && node convert.mjs doc.rtf doc.html) || fail "the installed package does not convert"
# From standard input: a named file would title the page with its name.
"$tool" --html5 - -o "$tmp/expected.html" <"$tmp/app/doc.rtf"
cmp -s "$tmp/expected.html" "$tmp/app/doc.html" || fail "the installed package's HTML differs from the tool's"

# The browser bundle: esbuild resolves 'tarnock' from node_modules; the
# module's Node-only imports are dynamic and stay out of the bundle.
cat > "$tmp/app/page.mjs" <<'JS'
import { toHtml5 } from 'tarnock';
globalThis.convert = (bytes) => toHtml5(bytes, { fragment: true });
JS
(cd "$tmp/app" && esbuild page.mjs --bundle --format=esm --platform=browser --target=es2022 \
   --outfile=dist/page.js --log-level=error) || fail "esbuild cannot bundle the package for the browser"
! grep -qE '^\s*import [^(]*from\s*"node:' "$tmp/app/dist/page.js" || fail "the bundle imports node: modules statically"
cp "$tmp/app/node_modules/tarnock/tarnock.wasm" "$tmp/app/dist/"
cat > "$tmp/app/dist/run.mjs" <<'JS'
import { readFileSync } from 'node:fs';
await import('./page.js');
const html = globalThis.convert(new Uint8Array(readFileSync(process.argv[2])));
if (!html.includes('<p>')) throw new Error('the bundle gave ' + html.slice(0, 200));
JS
(cd / && node "$tmp/app/dist/run.mjs" "$tmp/app/doc.rtf") || fail "the bundle does not find tarnock.wasm beside it"
echo "npm test passed: $(basename "$tarball") packed, installed, run and bundled"
