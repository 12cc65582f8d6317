// Undo and redo: moving through the history and putting a snapshot back.
import { renderAllAnnots } from "./annots.js";
import { histStep } from "./history.js";
import { S } from "./state.js";
import { syncUi } from "./sync.js";

/** Makes `S.annots` the snapshot at `S.hi` again. */
function restoreHist() {
  S.annots = JSON.parse(S.hist[S.hi]);
  if (S.sel != null && !S.annots.some((a) => a.id === S.sel)) S.sel = null;
  renderAllAnnots();
  syncUi();
}

function move(dir) {
  const to = histStep(S.hist, S.hi, dir);
  if (to === null) return;
  S.hi = to;
  // Even back at the state last saved: the history cannot tell which step that was.
  S.dirty = true;
  restoreHist();
}

function undo() {
  move(-1);
}

function redo() {
  move(1);
}

export { undo, redo, restoreHist };
