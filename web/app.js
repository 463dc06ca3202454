// The page's script: reads the chosen or dropped file, converts it with the
// WebAssembly module and shows the result, its source and the time taken.
import { toHtml5 } from './tarnock.mjs';

const ui = {
  file: document.getElementById('file'),
  styles: document.getElementById('styles'),
  images: document.getElementById('images'),
  keepHidden: document.getElementById('keepHidden'),
  save: document.getElementById('save'),
  status: document.getElementById('status'),
  drop: document.getElementById('drop'),
  view: document.getElementById('view'),
  source: document.getElementById('source'),
};

// The page's state: the document last read and the HTML made from it.
const state = { name: '', bytes: null, html: '' };

function options() {
  return { styles: ui.styles.value, images: ui.images.checked, keepHidden: ui.keepHidden.checked };
}

function showStatus(text, failed = false) {
  ui.status.textContent = text;
  ui.status.classList.toggle('error', failed);
  document.body.dataset.state = failed ? 'error' : (state.html ? 'converted' : 'ready');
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
  if (!state.bytes) return;
  let html;
  const start = performance.now();
  try {
    html = toHtml5(state.bytes, options());
  } catch (error) {
    state.html = '';
    show('');
    ui.save.disabled = true;
    showStatus(`${state.name}: ${error.message}`, true);
    return;
  }
  const ms = performance.now() - start;
  state.html = html;
  show(html);
  ui.save.disabled = false;
  const rate = ms > 0 ? `, ${(state.bytes.length / 1e3 / ms).toFixed(1)} MB/s` : '';
  showStatus(`${state.name}: ${formatSize(state.bytes.length)} converted in ${ms.toFixed(1)} ms${rate}`);
}

async function open(file) {
  if (!file) return;
  state.name = file.name;
  state.bytes = new Uint8Array(await file.arrayBuffer());
  convert();
}

function save() {
  const blob = new Blob([state.html], { type: 'text/html;charset=utf-8' });
  const link = document.createElement('a');
  link.href = URL.createObjectURL(blob);
  link.download = state.name.replace(/\.rtf$/i, '') + '.html';
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 0);
}

ui.file.addEventListener('change', () => open(ui.file.files[0]));
for (const control of [ui.styles, ui.images, ui.keepHidden]) {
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

showStatus('Ready: choose or drop an RTF file.');
