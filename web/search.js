// Search and replace in the active document.
// Not built yet: searching finds nothing and the panel stays closed.

function runSearch(_q, _keepIdx) {}

function openSearch(_rep) {}

function closeSearch() {}

/** Paints the hits of one page into its text layer. */
function paintMarks(_pg) {}

export { runSearch, openSearch, closeSearch, paintMarks };
