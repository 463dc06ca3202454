// The WebAssembly module under Node: every corpus document, with each set of
// options below, gives exactly the bytes of the native `tarnock --html5` (and
// toText those of `tarnock --to text`); input
// that is not RTF gives an Error the tool agrees with; wrong arguments give a
// TypeError.
//
//   node node_test.mjs SITE_DIR TARNOCK_TOOL CORPUS_DIR
//
// Exits 77 (a skip for ctest) with a message when the module or the corpus is
// not there.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { createHash } from 'node:crypto';
import { inflateSync } from 'node:zlib';

const [siteDir, tool, corpusDir] = process.argv.slice(2);
const SKIP = 77;

const modulePath = path.join(siteDir, 'tarnock.mjs');
if (!existsSync(modulePath)) {
  console.log(`SKIP: no WebAssembly build at ${siteDir} (make wasm builds it)`);
  process.exit(SKIP);
}
const { toHtml5, toText, toMarkdown } = await import(pathToFileURL(modulePath).href);

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

// The tool's flags and the module's options that mean the same.
const optionSets = [
  { flags: [], options: {} },
  { flags: ['--fragment', '--inline-styles', '--no-images', '--no-headers'],
    options: { fragment: true, styles: 'inline', images: false, headers: false } },
  { flags: ['--prefix', 'doc_1-', '--show-revisions', '--keep-comments'],
    options: { prefix: 'doc_1-', showRevisions: true, keepComments: true } },
  { flags: ['--no-styles', '--keep-hidden', '--title', 'Ünïcode <title> & "quotes"'],
    options: { styles: 'none', keepHidden: true, title: 'Ünïcode <title> & "quotes"' } },
];

// The same for the text converter: the tool's flags begin with --to text.
const textOptionSets = [
  { flags: ['--to', 'text'], options: {}, text: true },
  { flags: ['--to', 'text', '--text-paragraphs=line', '--text-links', '--text-pictures', '--keep-hidden',
             '--keep-comments'],
    options: { paragraphs: 'line', links: true, pictures: true, keepHidden: true, keepComments: true }, text: true },
];

// The tool's status, standard output and standard error for one document,
// read from standard input: a named file would title an untitled page with
// its name, which the module is never told.
function runTool(flags, file) {
  return new Promise((resolve, reject) => {
    const child = spawn(tool, flags[0] === '--to' ? [...flags, '-'] : ['--html5', ...flags, '-']);
    child.stdin.on('error', () => {});  // a tool that refuses the document may not read it all
    child.stdin.end(readFileSync(file));
    const stdout = [];
    const stderr = [];
    child.stdout.on('data', (chunk) => stdout.push(chunk));
    child.stderr.on('data', (chunk) => stderr.push(chunk));
    child.on('error', reject);
    child.on('close', (status) => resolve({ status, stdout: Buffer.concat(stdout), stderr: Buffer.concat(stderr) }));
  });
}

// Runs the tool on several documents at once: in the sanitizer build most of
// its time is start-up, which does not need the processor much.
const TOOL_RUNS_AT_ONCE = 4;
async function runToolOnAll(jobs) {
  const results = new Array(jobs.length);
  let next = 0;
  const worker = async () => {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await runTool(jobs[i].flags, jobs[i].file);
    }
  };
  await Promise.all(Array.from({ length: TOOL_RUNS_AT_ONCE }, worker));
  return results;
}

// The module writes converted pictures' PNG with stored (uncompressed)
// deflate blocks, having no zlib of its own; the tool compresses them. So a
// PNG data URL compares by what it shows: its header and its inflated
// pixels, named by a hash; everything else byte for byte.
function samePictures(buf) {
  return Buffer.from(buf.toString('utf8').replace(/data:image\/png;base64,([A-Za-z0-9+/=]+)/g, (url, base64) => {
    const png = Buffer.from(base64, 'base64');
    const idat = [];
    let header = Buffer.alloc(0);
    for (let at = 8; at + 8 <= png.length;) {
      const size = png.readUInt32BE(at);
      const type = png.toString('latin1', at + 4, at + 8);
      const data = png.subarray(at + 8, at + 8 + size);
      if (type === 'IHDR') header = data;
      if (type === 'IDAT') idat.push(data);
      at += 12 + size;
    }
    let pixels;
    try {
      pixels = inflateSync(Buffer.concat(idat));
    } catch {
      return url;  // not one of ours: compared as it is
    }
    return `data:image/png;pixels=${createHash('sha256').update(header).update(pixels).digest('hex')}`;
  }), 'utf8');
}

function firstDifference(a, b) {
  const n = Math.min(a.length, b.length);
  let i = 0;
  while (i < n && a[i] === b[i]) i++;
  const around = (buf) => JSON.stringify(buf.subarray(Math.max(0, i - 40), i + 40).toString('utf8'));
  return `first difference at byte ${i} (tool ${a.length} bytes, module ${b.length}):\n    tool:   ${around(a)}\n    module: ${around(b)}`;
}

// 1. The corpus, byte for byte.
if (!existsSync(corpusDir)) {
  console.log(`note: no corpus at ${corpusDir}; the byte-for-byte comparison is skipped`);
} else {
  const files = readdirSync(corpusDir).filter((f) => f.endsWith('.rtf')).sort();
  const jobs = files.flatMap((name) => [...optionSets, ...textOptionSets].map((set) => ({ ...set, name, file: path.join(corpusDir, name) })));
  const natives = await runToolOnAll(jobs);
  jobs.forEach(({ name, file, flags, options, text }, i) => {
    const label = `${name} ${flags.join(' ') || '(defaults)'}`;
    const native = natives[i];
    let html;
    try {
      html = Buffer.from((text ? toText : toHtml5)(readFileSync(file), options), 'utf8');
    } catch (error) {
      // Where the tool refuses the document too, it must be for the same reason.
      check(native.status === 1 && native.stderr.toString().includes(error.message.replace(/^tarnock: /, '')),
            `${label}: the module threw "${error.message}", the tool (status ${native.status}) said "${native.stderr}"`);
      return;
    }
    if (native.status !== 0) {
      failures.push(`${label}: the tool failed (${native.status}): ${native.stderr}`);
      return;
    }
    const same = html.equals(native.stdout) || samePictures(html).equals(samePictures(native.stdout));
    check(same, `${label}: ${firstDifference(samePictures(native.stdout), samePictures(html))}`);
  });
  console.log(`corpus: ${files.length} documents x ${optionSets.length + textOptionSets.length} option sets compared with ${tool}`);
}

// 2. A document larger than the module's initial memory (16 MB), so the heap
// grows while the input is copied in and again while the HTML is made. Its
// paragraphs are all alike, so each must come out alike (the tool would take
// a minute over it in the sanitizer build).
{
  const paragraphs = 700000;
  const big = Buffer.from(`{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}${'{\\b bold} plain & <text>\\par\n'.repeat(paragraphs)}}`);
  const html = toHtml5(big, { fragment: true, styles: 'none' });
  const alike = html.split('<p><strong>bold</strong> plain &amp; &lt;text&gt;</p>').length - 1;
  check(alike === paragraphs, `a ${(big.length / 1e6).toFixed(0)} MB document: ${alike} of ${paragraphs} paragraphs as expected`);
}

// 3. Input that is not RTF: an Error (not a crash, not a TypeError), whose
// message the tool gives too, and the module keeps working afterwards.
const notRtf = [
  ['empty', ''],
  ['plain text', 'Dear reader,\nthis is not RTF.\n'],
  ['HTML', '<html><body>{\\rtf1 inside}</body></html>'],
  ['no opening brace', '\\rtf1\\ansi Hello}'],
  ['a brace but no control word', '{\\ 1rtf}'],
  ['PDF bytes', '%PDF-1.7\n%\xe2\xe3\xcf\xd3\n'],
];
for (const [label, text] of notRtf) {
  const bytes = Buffer.from(text, 'latin1');
  let error = null;
  try {
    toHtml5(bytes);
  } catch (e) {
    error = e;
  }
  if (!(error instanceof Error) || error instanceof TypeError) {
    failures.push(`not RTF (${label}): expected an Error, got ${error}`);
    continue;
  }
  check(/^tarnock: \S/.test(error.message), `not RTF (${label}): message "${error.message}" does not say what failed`);
  const native = spawnSync(tool, ['--html5', '-'], { input: bytes });
  const reason = error.message.replace(/^tarnock: /, '');
  check(native.status === 1 && native.stderr.toString().includes(reason),
        `not RTF (${label}): the tool (status ${native.status}) says "${native.stderr}", the module "${reason}"`);
}
const after = toHtml5(Buffer.from('{\\rtf1 still here}'), { fragment: true });
check(after.includes('still here'), `after the errors the module gave ${JSON.stringify(after)}`);
// An ArrayBuffer is the same document as its Uint8Array.
const bufferBytes = new TextEncoder().encode('{\\rtf1 from a buffer}');
check(toHtml5(bufferBytes.buffer, { fragment: true }) === toHtml5(bufferBytes, { fragment: true }),
      'an ArrayBuffer converts differently from its Uint8Array');

// The Markdown converter: the tool's bytes for every corpus document.
if (existsSync(corpusDir)) {
  for (const name of readdirSync(corpusDir).filter((n) => n.endsWith('.rtf'))) {
    const file = path.join(corpusDir, name);
    const native = spawnSync(tool, ['--to', 'markdown', '--no-images', file]);
    if (native.status !== 0) continue;
    let md;
    try {
      md = toMarkdown(readFileSync(file), { images: false });
    } catch (e) {
      failures.push(`${name} as Markdown: ${e.message}`);
      continue;
    }
    check(Buffer.from(md, 'utf8').equals(native.stdout), `${name}: toMarkdown differs from tarnock --to markdown`);
  }
}
let markdownError = null;
try {
  toMarkdown(new Uint8Array(), { fragment: true });
} catch (e) {
  markdownError = e;
}
check(markdownError instanceof TypeError, `toMarkdown with an HTML option gave ${markdownError}`);

// 4. Arguments of the wrong kind.
const badCalls = [
  ['a string', () => toHtml5('{\\rtf1 x}')],
  ['an array of numbers', () => toHtml5([123, 92])],
  ['no document', () => toHtml5()],
  ['options not an object', () => toHtml5(new Uint8Array(), 'fragment')],
  ['unknown option', () => toHtml5(new Uint8Array(), { fragments: true })],
  ['unknown styles', () => toHtml5(new Uint8Array(), { styles: 'css' })],
  ['a string for a boolean', () => toHtml5(new Uint8Array(), { fragment: 'false' })],
  ['a number for a boolean', () => toHtml5(new Uint8Array(), { images: 0 })],
  ['toText: a page option', () => toText(new Uint8Array(), { fragment: true })],
  ['toText: unknown paragraphs', () => toText(new Uint8Array(), { paragraphs: 'double' })],
  ['toText: a string for a boolean', () => toText(new Uint8Array(), { links: 'true' })],
  ['a number for the title', () => toHtml5(new Uint8Array(), { title: 5 })],
  ['a number for the prefix', () => toHtml5(new Uint8Array(), { prefix: 5 })],
];
for (const [label, call] of badCalls) {
  let error = null;
  try {
    call();
  } catch (e) {
    error = e;
  }
  check(error instanceof TypeError && /^to(Html5|Text): /.test(error.message), `${label}: expected a TypeError, got ${error}`);
}

if (failures.length) {
  console.log(`${failures.length} failure(s):\n- ${failures.join('\n- ')}`);
  process.exit(1);
}
console.log('all passed');
