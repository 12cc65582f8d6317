// Page operations, merging and the page clipboard.
// Not built yet: the commands do nothing and the clipboard stays empty.

/** Pages copied for pasting into any tab; null until the first copy. */
const pageClip = null;

function pageOp(_op, _sel, _gap) {}

function mergePdf() {}

function copyPagesToClip() {}

function pastePages() {}

export { pageClip, pageOp, mergePdf, copyPagesToClip, pastePages };
