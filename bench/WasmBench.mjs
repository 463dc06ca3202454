// The WebAssembly module's speed under Node next to the native tool's, on the
// same documents in the same run:
//   module: toHtml5(bytes) in process, the copy into WebAssembly memory and the
//           decoding of the HTML into a JavaScript string included;
//   tool:   tarnock --html5 FILE -o OUT end to end, start-up and file I/O included.
// Each figure is the median of its runs, after one run to warm up.
//
//   node WasmBench.mjs --site DIR --tool PATH [--runs N] FILE...
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import { pathToFileURL } from 'node:url';
import { parseArgs } from 'node:util';

const TARGET_RATIO = 0.3;  // the module at least this share of the tool's MB/s

const { values: args, positionals: files } = parseArgs({
  options: { site: { type: 'string' }, tool: { type: 'string' }, runs: { type: 'string', default: '5' } },
  allowPositionals: true,
});
const runs = Math.max(1, Number(args.runs));
const { toHtml5 } = await import(pathToFileURL(path.join(args.site, 'tarnock.mjs')).href);

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = sorted.length >> 1;
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
}

// Median seconds of runs calls of work, after one to warm up.
function time(work) {
  work();
  const seconds = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    work();
    seconds.push((performance.now() - start) / 1000);
  }
  return median(seconds);
}

const scratch = mkdtempSync(path.join(os.tmpdir(), 'tarnock-wasm-bench-'));
try {
  console.log(`  ${'document'.padEnd(24)} ${'tool MB/s'.padStart(10)} ${'module MB/s'.padStart(12)} ${'module/tool'.padStart(12)}   target`);
  for (const file of files) {
    const bytes = readFileSync(file);
    const mb = statSync(file).size / 1e6;
    const out = path.join(scratch, 'out.html');
    const toolSeconds = time(() => {
      const run = spawnSync(args.tool, ['--html5', file, '-o', out]);
      if (run.status !== 0) throw new Error(`${args.tool} failed on ${file}: ${run.stderr}`);
    });
    let size = 0;
    const moduleSeconds = time(() => {
      size = toHtml5(bytes).length;
    });
    if (size === 0) throw new Error(`the module gave no HTML for ${file}`);
    const tool = mb / toolSeconds;
    const module = mb / moduleSeconds;
    const ratio = module / tool;
    console.log(`  ${path.basename(file).padEnd(24)} ${tool.toFixed(1).padStart(10)} ${module.toFixed(1).padStart(12)} ` +
                `${ratio.toFixed(2).padStart(12)}   >= ${TARGET_RATIO}  ${ratio >= TARGET_RATIO ? 'met' : 'MISSED'}`);
  }
} finally {
  rmSync(scratch, { recursive: true, force: true });
}
