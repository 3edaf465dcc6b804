// Starts the machine's worker while the page is still being read: the worker's script is
// compiled while the browser reads the module's text, and the module goes to the worker as
// soon as its text has been read, before the page's own script. window.veldrinLoader holds the
// worker and what it said before page.js took it over; in a browser that cannot run the
// machine, only what it lacks ({missing}, which page.js words).
'use strict';
window.veldrinLoader = (() => {
  if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    return { missing: 'WebAssembly' };
  }
  if (typeof Worker === 'undefined' || typeof DecompressionStream === 'undefined') {
    return { missing: 'Web Workers or DecompressionStream' };
  }
  // A blob: address starts the worker in half the time of a data: one (no percent-encoding of
  // the script, nor decoding), from a web server and from file:// alike.
  const address = URL.createObjectURL(
    new Blob([document.getElementById('veldrin-worker').textContent], { type: 'text/javascript' }),
  );
  const worker = new Worker(address);
  const early = []; // the worker's messages and errors until page.js listens
  worker.onmessage = (event) => early.push(event);
  worker.onerror = (event) => early.push(event);
  // The worker's first word (ready or failed) comes after it has read its script.
  const forget = () => URL.revokeObjectURL(address);
  worker.addEventListener('message', forget, { once: true });
  worker.addEventListener('error', forget, { once: true });

  return {
    worker,
    early,
    // Once the module's text has been read: the module, deflated in the page as base64 text,
    // which the worker inflates as it compiles.
    load() {
      const text = document.getElementById('veldrin-wasm-deflated').textContent.trim();
      let deflated;
      if (typeof Uint8Array.fromBase64 === 'function') {
        deflated = Uint8Array.fromBase64(text);
      } else {
        const binary = atob(text);
        deflated = new Uint8Array(binary.length);
        for (let i = 0; i < binary.length; ++i) deflated[i] = binary.charCodeAt(i);
      }
      worker.postMessage({ type: 'load', deflated: deflated.buffer }, [deflated.buffer]);
    },
  };
})();
