// The page in headless Chromium, driven over the DevTools protocol: served by
// Python's http.server on 127.0.0.1, a file that is not RTF and then a corpus
// document chosen through the page's own file input; checks the error, the
// rendered frame's text against the document's expected text, the source pane
// against the module's HTML, the time taken, the saved file, the frame's
// sandbox, and that the page asked nothing of any other server.
//
//   node --experimental-websocket browser_test.mjs --site DIR --chromium PATH
//        --corpus DIR [--document NAME.rtf] [--screenshot FILE.png]
//
// --screenshot saves the page with the converted document (docs/web.png).
// Exits 77 (a skip for ctest) with a message when the build or the corpus is
// not there.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { parseArgs } from 'node:util';
import { pathToFileURL } from 'node:url';

const SKIP = 77;
const TIMEOUT_MS = 60000;     // any one wait; a cold Chromium start takes a few seconds
const MIN_WORD_RECALL = 0.9;  // the converter keeps at least this share of every corpus file's words
const VIEWPORT = { width: 1400, height: 860 };

const { values: args } = parseArgs({
  options: {
    site: { type: 'string' },
    chromium: { type: 'string', default: '/usr/bin/chromium' },
    corpus: { type: 'string' },
    document: { type: 'string', default: 'word11_sample_table.rtf' },
    screenshot: { type: 'string' },
  },
});

if (!existsSync(path.join(args.site, 'tarnock.mjs'))) {
  console.log(`SKIP: no WebAssembly build at ${args.site} (make wasm builds it)`);
  process.exit(SKIP);
}
const documentPath = path.resolve(args.corpus, args.document);
const expectedPath = path.resolve(args.corpus, 'expected_text', args.document.replace(/\.rtf$/, '.txt'));
if (!existsSync(documentPath) || !existsSync(expectedPath)) {
  console.log(`SKIP: no corpus document ${documentPath} with its expected text`);
  process.exit(SKIP);
}

function withTimeout(promise, what) {
  let timer;
  const timeout = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`timed out: ${what}`)), TIMEOUT_MS);
  });
  return Promise.race([promise, timeout]).finally(() => clearTimeout(timer));
}

// Resolves with the first match of pattern in what the process writes to stream.
function waitForOutput(child, stream, pattern, what) {
  return withTimeout(new Promise((resolve, reject) => {
    let seen = '';
    child[stream].on('data', (chunk) => {
      seen += chunk;
      const match = seen.match(pattern);
      if (match) resolve(match);
    });
    child.on('exit', (code) => reject(new Error(`${what} ended (${code}) before it was ready:\n${seen}`)));
  }), what);
}

// A DevTools protocol connection: commands with their answers, events by name.
class Devtools {
  constructor(url) {
    this.socket = new WebSocket(url);
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = [];
    this.socket.addEventListener('message', (event) => {
      const message = JSON.parse(event.data);
      if (message.id && this.pending.has(message.id)) {
        const { resolve, reject, method } = this.pending.get(message.id);
        this.pending.delete(message.id);
        if (message.error) reject(new Error(`${method}: ${message.error.message}`));
        else resolve(message.result);
      } else if (message.method) {
        for (const listener of this.listeners) listener(message);
      }
    });
  }

  open() {
    return withTimeout(new Promise((resolve, reject) => {
      this.socket.addEventListener('open', resolve);
      this.socket.addEventListener('error', () => reject(new Error('cannot reach Chromium\'s DevTools')));
    }), 'DevTools connection');
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    this.socket.send(JSON.stringify({ id, method, params, sessionId }));
    return withTimeout(new Promise((resolve, reject) => this.pending.set(id, { resolve, reject, method })), method);
  }

  on(listener) {
    this.listeners.push(listener);
  }
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function poll(read, done, what) {
  const end = Date.now() + TIMEOUT_MS;
  for (;;) {
    const value = await read();
    if (done(value)) return value;
    if (Date.now() > end) throw new Error(`timed out: ${what} (last: ${JSON.stringify(value)})`);
    await sleep(50);
  }
}

function words(text) {
  return (text.toLowerCase().match(/[\p{L}\p{N}]+/gu) ?? []);
}

// The share of the expected words (as a multiset) that the rendered text has.
function wordRecall(expected, rendered) {
  const have = new Map();
  for (const w of words(rendered)) have.set(w, (have.get(w) ?? 0) + 1);
  const want = words(expected);
  let found = 0;
  for (const w of want) {
    const n = have.get(w) ?? 0;
    if (n > 0) {
      found++;
      have.set(w, n - 1);
    }
  }
  return want.length ? found / want.length : 1;
}

const failures = [];
function check(ok, what) {
  if (!ok) failures.push(what);
}

const children = [];

// Each child leads a process group of its own (Debian's chromium is a script
// that starts the browser, which starts its helpers): the group is ended as a
// whole and waited for, so the profile is no longer written to when it is
// removed. Browser.close has usually ended Chromium already.
async function stopChildren() {
  const signalGroup = (child, signal) => {
    try {
      process.kill(-child.pid, signal);
    } catch {
      // already gone
    }
  };
  for (const child of children.splice(0)) {
    const ended = child.exitCode !== null || child.signalCode !== null
      ? Promise.resolve() : new Promise((resolve) => child.once('exit', resolve));
    signalGroup(child, 'SIGTERM');
    await Promise.race([ended, sleep(5000)]);
    signalGroup(child, 'SIGKILL');
  }
  rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
}
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => stopChildren().finally(() => process.exit(1)));
}
const profile = mkdtempSync(path.join(os.tmpdir(), 'tarnock-chromium-'));
const notRtf = path.join(profile, 'letter.rtf');
writeFileSync(notRtf, 'Dear reader,\nthis file is called .rtf but it is not RTF.\n');

try {
  const server = spawn('/usr/bin/python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', args.site],
                       { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  children.push(server);
  const [, port] = await waitForOutput(server, 'stdout', /port (\d+)/, 'http.server');
  const origin = `http://127.0.0.1:${port}`;

  const chromium = spawn(args.chromium, [
    '--headless', '--no-sandbox', '--disable-gpu', `--user-data-dir=${profile}`,
    '--remote-debugging-address=127.0.0.1', '--remote-debugging-port=0',
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-extensions',
    '--disable-crash-reporter', '--disable-breakpad',
    // The sandboxed frame stays in the page's process, where the test reads it
    // through an isolated world: attaching to a frame of its own while it
    // loads sometimes leaves it blank. The sandbox's rules are the same.
    '--disable-features=IsolateSandboxedIframes',
    `--window-size=${VIEWPORT.width},${VIEWPORT.height}`, 'about:blank',
  ], { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  children.push(chromium);
  const [, browserUrl] = await waitForOutput(chromium, 'stderr', /DevTools listening on (ws:\/\/\S+)/, 'Chromium');

  const devtools = new Devtools(browserUrl);
  await devtools.open();
  const { targetId } = await devtools.send('Target.createTarget', { url: 'about:blank' });
  const { sessionId: page } = await devtools.send('Target.attachToTarget', { targetId, flatten: true });

  // Every request, from the page and from frames in processes of their own.
  const requests = [];
  const problems = [];
  let loaded = false;
  devtools.on((message) => {
    const { method, params } = message;
    if (method === 'Network.requestWillBeSent') requests.push(params.request.url);
    if (method === 'Page.loadEventFired' && message.sessionId === page) loaded = true;
    if (method === 'Runtime.exceptionThrown') problems.push(params.exceptionDetails.exception?.description ?? params.exceptionDetails.text);
    if (method === 'Log.entryAdded' && params.entry.level === 'error') problems.push(params.entry.text);
    if (method === 'Target.attachedToTarget' && params.targetInfo.type === 'iframe') {
      devtools.send('Network.enable', {}, params.sessionId).catch(() => {});
    }
  });
  for (const domain of ['Page', 'Runtime', 'Network', 'Log', 'DOM']) await devtools.send(`${domain}.enable`, {}, page);
  await devtools.send('Target.setAutoAttach', { autoAttach: true, waitForDebuggerOnStart: false, flatten: true }, page);
  await devtools.send('Emulation.setDeviceMetricsOverride', { ...VIEWPORT, deviceScaleFactor: 1, mobile: false }, page);

  const evaluate = async (expression, sessionId = page, contextId = undefined) => {
    const { result, exceptionDetails } = await devtools.send('Runtime.evaluate',
      { expression, returnByValue: true, ...(contextId ? { contextId } : {}) }, sessionId);
    if (exceptionDetails) throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  };
  const pageState = () => evaluate('document.body?.dataset.state ?? ""');
  const statusText = () => evaluate('document.getElementById("status").textContent');

  await devtools.send('Page.navigate', { url: `${origin}/index.html` }, page);
  await poll(async () => loaded, Boolean, 'the page loads');
  await poll(pageState, (s) => s === 'ready', 'the module loads');
  check(await evaluate('document.getElementById("view").getAttribute("sandbox")') === '',
        'the frame is not sandboxed with no permissions at all');

  const { root } = await devtools.send('DOM.getDocument', { depth: 0 }, page);
  const { nodeId: input } = await devtools.send('DOM.querySelector', { nodeId: root.nodeId, selector: '#file' }, page);
  // Chooses a file and waits for the page to report on it.
  const choose = async (file) => {
    await evaluate('document.body.dataset.state = "choosing"');
    await devtools.send('DOM.setFileInputFiles', { files: [file], nodeId: input }, page);
    return poll(pageState, (s) => s !== 'choosing' && s !== 'converting', `the page reports on ${path.basename(file)}`);
  };

  // A file that is not RTF: an error on the page, nothing to save.
  const errorState = await choose(notRtf);
  const errorStatus = await statusText();
  check(errorState === 'error' && errorStatus.startsWith('letter.rtf: tarnock: '),
        `not RTF: status "${errorStatus}"`);
  check(await evaluate('document.getElementById("save").disabled') === true, 'not RTF: the save button is enabled');

  // The corpus document.
  const documentState = await choose(documentPath);
  const status = await statusText();
  check(documentState === 'converted' && /converted in \d+(\.\d+)? ms/.test(status), `document: status "${status}"`);
  check(await evaluate('document.getElementById("save").disabled') === false, 'document: the save button is disabled');

  const { toHtml5 } = await import(pathToFileURL(path.join(args.site, 'tarnock.mjs')).href);
  const html = toHtml5(readFileSync(documentPath));
  check(await evaluate('document.getElementById("source").textContent') === html,
        'the source pane differs from the module\'s HTML');

  // The frame's own document: in the page's process (see the Chromium flags),
  // read through an isolated world, as the page itself may not look inside;
  // in a process of its own, should Chromium put it there, through its target.
  const expression = 'document.readyState === "complete" && document.body ? document.body.innerText : null';
  const readFrame = async () => {
    const { frameTree } = await devtools.send('Page.getFrameTree', {}, page);
    const frame = frameTree.childFrames?.[0]?.frame;
    if (frame) {
      const { executionContextId } = await devtools.send('Page.createIsolatedWorld', { frameId: frame.id }, page);
      return evaluate(expression, page, executionContextId);
    }
    const { targetInfos } = await devtools.send('Target.getTargets');
    const target = targetInfos.find((info) => info.type === 'iframe');
    if (!target) return null;
    const { sessionId } = await devtools.send('Target.attachToTarget', { targetId: target.targetId, flatten: true });
    try {
      return await evaluate(expression, sessionId);
    } finally {
      await devtools.send('Target.detachFromTarget', { sessionId });
    }
  };
  const frameText = await poll(readFrame, (text) => typeof text === 'string' && text.length > 0,
                               'the frame renders the document');
  const recall = wordRecall(readFileSync(expectedPath, 'utf8'), frameText);
  check(recall >= MIN_WORD_RECALL, `the frame shows ${recall.toFixed(3)} of the expected words (below ${MIN_WORD_RECALL})`);

  // The save button: the download holds the HTML, byte for byte.
  const downloads = path.join(profile, 'downloads');
  await devtools.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  const saved = new Promise((resolve) => devtools.on((message) => {
    if (message.method === 'Browser.downloadProgress' && message.params.state !== 'inProgress') resolve(message.params.state);
  }));
  await evaluate('document.getElementById("save").click()');
  const savedState = await withTimeout(saved, 'the download of the HTML');
  const savedFile = path.join(downloads, args.document.replace(/\.rtf$/, '.html'));
  check(savedState === 'completed' && existsSync(savedFile) && readFileSync(savedFile).equals(Buffer.from(html, 'utf8')),
        `the saved HTML (download ${savedState}) differs from the module's`);

  const foreign = requests.filter((url) => !url.startsWith(`${origin}/`) && !/^(data|blob|about):/.test(url));
  check(foreign.length === 0, `requests beyond the page's server: ${foreign.join(', ')}`);
  check(problems.length === 0, `errors on the page: ${problems.join(' | ')}`);

  if (args.screenshot) {
    const { data } = await devtools.send('Page.captureScreenshot', { format: 'png' }, page);
    writeFileSync(args.screenshot, Buffer.from(data, 'base64'));
    console.log(`screenshot: ${args.screenshot}`);
  }
  console.log(`${status}; the frame shows ${recall.toFixed(3)} of the expected words; ` +
              `${requests.length} requests, all to ${origin}`);

  // Opened from a file:// address the converter cannot load: the page says
  // why instead of waiting for ever.
  await devtools.send('Page.navigate', { url: pathToFileURL(path.join(args.site, 'index.html')).href }, page);
  const fileState = await poll(pageState, (s) => s === 'error', 'the page opened from file:// reports');
  const fileStatus = await statusText();
  check(fileState === 'error' && fileStatus.includes('file://') && fileStatus.includes('server'),
        `opened from file://: status "${fileStatus}"`);
  await devtools.send('Browser.close').catch(() => {});
} catch (error) {
  failures.push(error.stack ?? String(error));
} finally {
  await stopChildren();
}

if (failures.length) {
  console.log(`${failures.length} failure(s):\n- ${failures.join('\n- ')}`);
  process.exit(1);
}
console.log('all passed');
