// Text recognition of scanned pages.
// Not built yet: the engine list stays empty and the command does nothing.

async function runOcr() {}

/** Fills the "Moteur OCR" lists of the settings. */
function fillOcrSelects() {}

export { runOcr, fillOcrSelects };
