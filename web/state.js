// The page's one state record `S`: the active document, the viewer and the open tabs.
import { coarsePointer } from "./util.js";

/** The fields that make up one document; they travel with its tab. */
const DOCKEYS = [
  "pdf", "bytes", "name", "pages", "zoom", "annots", "sel", "hist", "hi", "imgs", "cur", "enc",
  "dirty", "saveName", "fileHandle", "fileToken", "thSel", "fv", "scanned", "signed", "sigFields",
  "sigList",
];

/** The document fields of an empty workspace. `fv`, `scanned` and the signature fields are left to loading. */
function blankDoc() {
  return {
    pdf: null,
    bytes: null,
    name: "document",
    pages: [],
    zoom: 1,
    annots: [],
    sel: null,
    hist: ["[]"],
    hi: 0,
    imgs: {},
    cur: 1,
    enc: false,
    dirty: false,
    saveName: null,
    fileHandle: null,
    fileToken: null,
    thSel: new Set(),
  };
}

function freshSearch() {
  return { cs: false, ww: false, acc: false, re: false };
}

function makeState(coarse = false) {
  return {
    ...blankDoc(),
    fv: {},
    scanned: undefined,
    signed: undefined,
    sigFields: undefined,
    sigList: undefined,
    tool: coarse ? "sel" : "hand",
    gen: 0,
    q: "",
    hits: [],
    hix: -1,
    so: freshSearch(),
    trunc: false,
    fonts: [],
    hinted: {},
    tabs: [],
    ti: -1,
    split: false,
    active: 1,
    zoom2: 1,
    cur2: 1,
    q2: "",
    hits2: [],
    hix2: -1,
    so2: freshSearch(),
    trunc2: false,
    thumbsOpen: undefined,
    def: {
      text: { size: 14, kind: "helv", bold: false, italic: false, color: "#000000" },
      rect: { fill: "#ffffff", stroke: "#1a2230", sw: 1.5 },
      hl: { color: "#ffe45c", mode: "hl" },
      pen: { color: "#d4380d", w: 2 },
    },
  };
}

const S = makeState(coarsePointer());

/** The document fields of `S`, as a parked snapshot holds them (the very values, not copies). */
function takeDoc(state = S) {
  const snap = {};
  for (const k of DOCKEYS) snap[k] = state[k];
  return snap;
}

function putDoc(snap, state = S) {
  for (const k of DOCKEYS) state[k] = snap[k];
}

/**
 * Cancels the renders in flight and marks every page of the active document not rendered in both
 * panes. The cached text groups stay.
 */
function resetPageFlags(state = S) {
  for (const pg of state.pages) {
    for (const t of [pg.task, pg.task2]) {
      try {
        t?.cancel();
      } catch {
        // a task that already ended cannot be cancelled
      }
    }
    for (const sfx of ["", "2"]) {
      pg["rendered" + sfx] = false;
      pg["busy" + sfx] = false;
      pg["task" + sfx] = null;
      pg["tlBuilt" + sfx] = false;
      pg["tlBusy" + sfx] = false;
      pg["llBuilt" + sfx] = false;
    }
  }
}

export { S, DOCKEYS, blankDoc, makeState, takeDoc, putDoc, resetPageFlags };
