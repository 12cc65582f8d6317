// The floating properties bar.
// Not built yet: the bar stays empty.

/** Redraws the bar for the selection or the current tool; `force` redraws it even while it has the focus. */
function renderProps(_force) {}

export { renderProps };
