// pdf.js documents: the options every document opens with, opening and destroying.
//
// A document is destroyed through its loading task (the document object has none of its own), and
// getDocument transfers the buffer it is given to the worker: it always gets a copy.

const tasks = new WeakMap(); // pdf.js document → its loading task

/**
 * The resource folders of pdf.js, as absolute addresses under `base` (the page's address): the
 * worker resolves relative ones against its own script.
 */
function pdfOptions(base) {
  const at = (p) => new URL("./lib/pdfjs/" + p, base).href;
  return {
    wasmUrl: at("wasm/"),
    cMapUrl: at("cmaps/"),
    cMapPacked: true,
    standardFontDataUrl: at("standard_fonts/"),
    iccUrl: at("iccs/"),
  };
}

let PDFOPTS = null;

/**
 * Opens a copy of `bytes` with pdf.js; `onPassword(update, reason)` answers password requests.
 * A failed opening frees its worker before the error goes on.
 */
async function openPdf(bytes, onPassword) {
  PDFOPTS ??= pdfOptions(location.href);
  const task = window.pdfjsLib.getDocument({ ...PDFOPTS, isEvalSupported: false, data: bytes.slice() });
  if (onPassword) task.onPassword = onPassword;
  try {
    const pdf = await task.promise;
    tasks.set(pdf, task);
    return pdf;
  } catch (e) {
    await task.destroy().catch(() => {});
    throw e;
  }
}

/** Destroys a document and waits until its worker has shut down; errors are ignored. */
async function destroyPdf(pdf) {
  if (!pdf) return;
  const task = tasks.get(pdf);
  tasks.delete(pdf);
  try {
    await task?.destroy();
  } catch {
    // a worker that already went away needs nothing more
  }
}

export { pdfOptions, openPdf, destroyPdf };
