// The document's own links and form fields on the link layer.
// Not built yet: the link layer stays empty.

/** Fills the link layer of a page element in pane 1 or 2. */
function buildLinkLayer(_pg, _pane) {}

export { buildLinkLayer };
