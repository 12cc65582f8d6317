// The undo history: JSON snapshots of the whole annotation list, at most 150.
import { S } from "./state.js";
import { syncUi } from "./sync.js";

const HIST_MAX = 150;

/**
 * The history after recording `text` at index `hi`: the redo steps are dropped and the oldest
 * snapshot goes once there are more than `max`. A text equal to the current one adds nothing.
 */
function histPush(hist, hi, text, max = HIST_MAX) {
  if (text === hist[hi]) return { hist, hi, added: false };
  const next = hist.slice(0, hi + 1);
  next.push(text);
  if (next.length > max) next.splice(0, next.length - max);
  return { hist: next, hi: next.length - 1, added: true };
}

/** The index one step back (dir < 0) or forward, or null when there is none. */
function histStep(hist, hi, dir) {
  const to = hi + (dir < 0 ? -1 : 1);
  return to < 0 || to >= hist.length ? null : to;
}

/** Records the current annotation list as an undo step; marks the document changed in any case. */
function pushHist() {
  const r = histPush(S.hist, S.hi, JSON.stringify(S.annots));
  S.hist = r.hist;
  S.hi = r.hi;
  S.dirty = true;
  syncUi();
}

/** A history that starts over at `annots`, as every load of document bytes does. */
function freshHist(annots) {
  return { hist: [JSON.stringify(annots)], hi: 0 };
}

export { HIST_MAX, histPush, histStep, pushHist, freshHist };
