// The page's script: reads the chosen or dropped file, has the converter's
// worker (worker.js, the WebAssembly module) convert it to HTML5 or plain
// text, and shows the result, its source and the time taken. The page stays usable while a large document
// converts; a result that a newer request has overtaken is dropped.

const ui = {
  file: document.getElementById('file'),
  format: document.getElementById('format'),
  styles: document.getElementById('styles'),
  images: document.getElementById('images'),
  headers: document.getElementById('headers'),
  keepHidden: document.getElementById('keepHidden'),
  keepComments: document.getElementById('keepComments'),
  save: document.getElementById('save'),
  status: document.getElementById('status'),
  drop: document.getElementById('drop'),
  view: document.getElementById('view'),
  source: document.getElementById('source'),
};

// The page's state: the document last read, the HTML (or text) made from
// it and its format, whether the converter has loaded, and the number of the
// latest request.
const state = { name: '', bytes: null, html: '', format: 'html5', ready: false, request: 0 };

const worker = new Worker(new URL('./worker.js', import.meta.url), { type: 'module' });

// What each format saves as.
const formats = {
  html5: { extension: '.html', type: 'text/html;charset=utf-8' },
  text: { extension: '.txt', type: 'text/plain;charset=utf-8' },
  markdown: { extension: '.md', type: 'text/markdown;charset=utf-8' },
};

function options() {
  if (ui.format.value === 'text') return { keepHidden: ui.keepHidden.checked, keepComments: ui.keepComments.checked };
  return { styles: ui.styles.value, images: ui.images.checked, headers: ui.headers.checked,
           keepHidden: ui.keepHidden.checked, keepComments: ui.keepComments.checked };
}

// Text is shown as text: escaped, in a pre of its own.
function asPage(text) {
  const escaped = text.replace(/&/g, '&amp;').replace(/</g, '&lt;');
  return `<!DOCTYPE html><meta charset="utf-8"><pre style="white-space:pre-wrap">${escaped}</pre>`;
}

function showStatus(text, failed = false, busy = false) {
  ui.status.textContent = text;
  ui.status.classList.toggle('error', failed);
  document.body.dataset.state = failed ? 'error' : busy ? 'converting' : (state.html ? 'converted' : 'ready');
}

function converterFailed(reason) {
  state.ready = false;
  ui.file.disabled = true;
  showStatus(`The converter could not be loaded: ${reason}`, true);
}

function formatSize(bytes) {
  return bytes < 1e6 ? `${(bytes / 1e3).toFixed(1)} kB` : `${(bytes / 1e6).toFixed(2)} MB`;
}

// Each document gets a new frame: changing srcdoc would navigate the old one
// and add an entry to the tab's history (Back) for every conversion.
function show(html) {
  const frame = ui.view.cloneNode(false);
  frame.srcdoc = html;
  ui.view.replaceWith(frame);
  ui.view = frame;
  ui.source.textContent = html;
}

function convert() {
  if (!state.bytes || !state.ready) return;
  const id = ++state.request;
  // The worker gets a copy: the page keeps its bytes for the next options.
  const bytes = state.bytes.slice();
  const format = ui.format.value;
  ui.styles.disabled = format !== 'html5';  // text and Markdown have no styles
  ui.images.disabled = format === 'text';
  worker.postMessage({ id, bytes, format, options: options() }, [bytes.buffer]);
  showStatus(`${state.name}: converting ${formatSize(state.bytes.length)}…`, false, true);
}

function converted({ id, html, format, ms, error }) {
  if (id !== state.request) return;
  if (error !== undefined) {
    state.html = '';
    show('');
    ui.save.disabled = true;
    showStatus(`${state.name}: ${error}`, true);
    return;
  }
  state.html = html;
  state.format = format;
  // Text and Markdown are shown as their text.
  if (format === 'html5') {
    show(html);
  } else {
    show(asPage(html));
    ui.source.textContent = html;
  }
  ui.save.disabled = false;
  const rate = ms > 0 ? `, ${(state.bytes.length / 1e3 / ms).toFixed(1)} MB/s` : '';
  showStatus(`${state.name}: ${formatSize(state.bytes.length)} converted in ${ms.toFixed(1)} ms${rate}`);
}

worker.addEventListener('message', ({ data }) => {
  if (data.ready) {
    state.ready = true;
    showStatus('Ready: choose or drop an RTF file.');
    convert();
  } else if (data.loadError !== undefined) {
    converterFailed(data.loadError);
  } else {
    converted(data);
  }
});
worker.addEventListener('error', (event) => {
  event.preventDefault();
  converterFailed(event.message || 'its script did not load');
});

async function open(file) {
  if (!file) return;
  state.name = file.name;
  state.bytes = new Uint8Array(await file.arrayBuffer());
  convert();
}

function save() {
  const { extension, type } = formats[state.format];
  const blob = new Blob([state.html], { type });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = state.name.replace(/\.rtf$/i, '') + extension;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

ui.file.addEventListener('change', () => open(ui.file.files[0]));
for (const control of [ui.format, ui.styles, ui.images, ui.headers, ui.keepHidden, ui.keepComments]) {
  control.addEventListener('change', convert);
}
ui.save.addEventListener('click', save);

// A file may be dropped anywhere on the page.
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  ui.drop.classList.add('dragging');
});
document.addEventListener('dragleave', () => ui.drop.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  ui.drop.classList.remove('dragging');
  open(event.dataTransfer.files[0]);
});

showStatus('Loading the converter…', false, true);
