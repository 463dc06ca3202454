// The page's converter, in a worker of its own so that a large document never
// freezes the page. It loads the WebAssembly module, says whether that worked,
// and then answers each { id, bytes, options } with { id, html, ms } or
// { id, error }.
let toHtml5 = null;

self.addEventListener('message', ({ data }) => {
  const { id, bytes, options } = data;
  const start = performance.now();
  try {
    const html = toHtml5(bytes, options);
    self.postMessage({ id, html, ms: performance.now() - start });
  } catch (error) {
    self.postMessage({ id, error: error.message });
  }
});

try {
  ({ toHtml5 } = await import('./tarnock.mjs'));
  self.postMessage({ ready: true });
} catch (error) {
  self.postMessage({ loadError: error.message || String(error) });
}
