// A classic script, so that it runs where the page's modules cannot: a page
// opened from a file:// address loads no module scripts and no WebAssembly,
// and would otherwise say "Loading the converter…" for ever.
if (location.protocol === 'file:') {
  document.addEventListener('DOMContentLoaded', () => {
    const status = document.getElementById('status');
    status.textContent = 'The converter cannot load from a file:// address: browsers load WebAssembly '
      + 'modules only from a web server. Serve this folder (make serve-web, or any static server) '
      + 'and open it over http.';
    status.classList.add('error');
    document.body.dataset.state = 'error';
  });
}
