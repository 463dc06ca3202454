// The page's converter, in a worker of its own so that a large document never
// freezes the page. It loads the WebAssembly module, says whether that worked,
// and then answers each { id, bytes, format, options } with { id, html, ms }
// or { id, error }; format 'markdown' gives Markdown in html's place.
let toHtml5 = null;
let toMarkdown = null;

self.addEventListener('message', ({ data }) => {
  const { id, bytes, format, options } = data;
  const start = performance.now();
  try {
    const html = format === 'markdown'
      ? toMarkdown(bytes, { images: options.images, keepHidden: options.keepHidden })
      : toHtml5(bytes, options);
    self.postMessage({ id, html, ms: performance.now() - start });
  } catch (error) {
    self.postMessage({ id, error: error.message });
  }
});

try {
  ({ toHtml5, toMarkdown } = await import('./tarnock.mjs'));
  self.postMessage({ ready: true });
} catch (error) {
  self.postMessage({ loadError: error.message || String(error) });
}
