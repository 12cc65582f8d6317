// Rewriting existing text and typing new text.
// Not built yet: with no edit ever in progress, ending one does nothing.

/** Ends a text edit in progress, keeping what was typed. */
function commitEdit() {}

export { commitEdit };
