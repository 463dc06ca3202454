// The page's converter, in a worker of its own so that a large document never
// freezes the page. It loads the WebAssembly module, says whether that worked,
// and then answers each { id, bytes, format, options } with
// { id, html, format, ms } (html holds the text for format 'text' and the
// Markdown for 'markdown') or { id, error }.
let converters = null;

self.addEventListener('message', ({ data }) => {
  const { id, bytes, format = 'html5', options } = data;
  const start = performance.now();
  try {
    const html = format === 'text' ? converters.toText(bytes, options)
      : format === 'markdown' ? converters.toMarkdown(bytes, { images: options.images, keepHidden: options.keepHidden })
      : converters.toHtml5(bytes, options);
    self.postMessage({ id, html, format, ms: performance.now() - start });
  } catch (error) {
    self.postMessage({ id, error: error.message });
  }
});

try {
  converters = await import('./tarnock.mjs');
  self.postMessage({ ready: true });
} catch (error) {
  self.postMessage({ loadError: error.message || String(error) });
}
