// Split view: the document shown twice, side by side.
// Not built yet: the view is never split, so pane 2 never acts.
import { S } from "./state.js";

/** Turns split view on or off (toggles without an argument). */
function toggleSplit(on) {
  if (on === false || !S.split) S.split = false;
}

function goto2(_n) {}

function stepZoom2(_dir) {}

function fitPage2() {}

function toggleSearch2() {}

export { toggleSplit, goto2, stepZoom2, fitPage2, toggleSearch2 };
