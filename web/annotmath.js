// Pure geometry of annotation records: moving, resizing, nudging, duplicating, pen paths. Every
// value is in page units (origin top-left, y down); records stay plain JSON.

/** Records with a box and corner handles. */
const BOXED = new Set(["image", "rect", "hl", "link"]);
const NOTE_SIZE = 22;
/** Part of a dragged box that must stay on the page, on each axis. */
const KEEP_ON_PAGE = 10;
const MIN_BOX = 6;
const MIN_IMAGE_SIDE = 12;
/** Drawn rectangles smaller than this on either side are dropped. */
const MIN_DRAWN = 4;
/** Screen pixels a press must travel before it counts as a drag. */
const DRAG_START_PX = 3;
/** Screen pixels between two kept pen points. */
const PEN_STEP_PX = 1.5;
const DUP_OFFSET = 12;

function clampTo(v, a, b) {
  return Math.min(b, Math.max(a, v));
}

function isTextual(a) {
  return a.type === "text" || a.type === "edit";
}

function hasHandles(a) {
  return BOXED.has(a.type);
}

function copyOf(a) {
  return JSON.parse(JSON.stringify(a));
}

/** The record `o` moved by (dx, dy) on page `pg` ({w, h}), with the clamps of its type. */
function movedBy(o, dx, dy, pg) {
  const a = copyOf(o);
  if (a.type === "pen") {
    a.pts = o.pts.map(([x, y]) => [x + dx, y + dy]);
  } else if (a.type === "note") {
    a.x = clampTo(o.x + dx, 0, pg.w - NOTE_SIZE);
    a.y = clampTo(o.y + dy, 0, pg.h - NOTE_SIZE);
  } else if (hasHandles(a)) {
    a.x = clampTo(o.x + dx, KEEP_ON_PAGE - o.w, pg.w - KEEP_ON_PAGE);
    a.y = clampTo(o.y + dy, KEEP_ON_PAGE - o.h, pg.h - KEEP_ON_PAGE);
  } else {
    a.x = o.x + dx;
    a.y = o.y + dy;
  }
  return a;
}

/** The box of `o` with corner `mode` (nw, ne, sw, se) dragged by (dx, dy). */
function resizedBy(o, mode, dx, dy) {
  const a = copyOf(o);
  const west = mode.includes("w");
  const north = mode.includes("n");
  if (o.type === "image") {
    const sx = west ? -1 : 1;
    const sy = north ? -1 : 1;
    const ax = west ? o.x + o.w : o.x; // the anchor: the corner opposite the grabbed one
    const ay = north ? o.y + o.h : o.y;
    const vx = (west ? o.x : o.x + o.w) + dx - ax;
    const vy = (north ? o.y : o.y + o.h) + dy - ay;
    const t = (vx * sx * o.w + vy * sy * o.h) / (o.w * o.w + o.h * o.h);
    const k = Math.max(t, MIN_IMAGE_SIDE / o.w, MIN_IMAGE_SIDE / o.h);
    a.w = o.w * k;
    a.h = o.h * k;
    a.x = west ? ax - a.w : ax;
    a.y = north ? ay - a.h : ay;
    return a;
  }
  if (west) {
    a.w = o.w - dx;
    a.x = o.x + dx;
  } else {
    a.w = o.w + dx;
  }
  if (north) {
    a.h = o.h - dy;
    a.y = o.y + dy;
  } else {
    a.h = o.h + dy;
  }
  if (a.w < MIN_BOX) {
    if (west) a.x = o.x + o.w - MIN_BOX;
    a.w = MIN_BOX;
  }
  if (a.h < MIN_BOX) {
    if (north) a.y = o.y + o.h - MIN_BOX;
    a.h = MIN_BOX;
  }
  return a;
}

/** The drag of `mode` ("move" or a corner) applied to the copy `o` taken at the press. */
function applyDrag(o, mode, dx, dy, pg) {
  if (mode === "move") return movedBy(o, dx, dy, pg);
  return hasHandles(o) ? resizedBy(o, mode, dx, dy) : copyOf(o);
}

/** An arrow-key nudge: no clamp at all. */
function nudged(o, dx, dy) {
  const a = copyOf(o);
  if (a.type === "pen") a.pts = o.pts.map(([x, y]) => [x + dx, y + dy]);
  else {
    a.x = o.x + dx;
    a.y = o.y + dy;
  }
  return a;
}

/** The copy made by duplicating `o`: a new id, 12 units further, an edit turned into a free text box. */
function duplicateOf(o, id) {
  const a = nudged(o, DUP_OFFSET, DUP_OFFSET);
  a.id = id;
  if (a.type === "edit") {
    a.type = "text";
    for (const k of ["cx", "cy", "cw", "ch", "bg", "orig"]) delete a[k];
  }
  return a;
}

/** The box spanned by two points: smaller corner, absolute sizes. */
function spanBox(x0, y0, x1, y1) {
  return { x: Math.min(x0, x1), y: Math.min(y0, y1), w: Math.abs(x1 - x0), h: Math.abs(y1 - y0) };
}

function bigEnough(box) {
  return box.w >= MIN_DRAWN && box.h >= MIN_DRAWN;
}

/** True once an offset of (dx, dy) page units at `zoom` has travelled `px` screen pixels. */
function travelled(dx, dy, zoom, px) {
  return Math.hypot(dx, dy) * zoom >= px;
}

/** The bounds of a pen stroke's points. */
function penBounds(pts) {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const [x, y] of pts) {
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x);
    y1 = Math.max(y1, y);
  }
  return { x: x0, y: y0, w: x1 - x0, h: y1 - y0 };
}

/** The SVG path of a stroke; one point gets a tiny segment so the dot shows. */
function penPath(pts) {
  const f = (v) => v.toFixed(2);
  let d = "M" + f(pts[0][0]) + " " + f(pts[0][1]);
  for (const [x, y] of pts.slice(1)) d += " L" + f(x) + " " + f(y);
  if (pts.length === 1) d += " l0.01 0";
  return d;
}

/** The text typed in an editor, as a record keeps it: no carriage returns, no trailing line feeds. */
function cleanTyped(s) {
  return String(s ?? "")
    .replace(/\r/g, "")
    .replace(/\u00a0/g, " ")
    .replace(/\n+$/, "");
}

export {
  BOXED,
  NOTE_SIZE,
  MIN_DRAWN,
  DRAG_START_PX,
  PEN_STEP_PX,
  isTextual,
  hasHandles,
  copyOf,
  movedBy,
  resizedBy,
  applyDrag,
  nudged,
  duplicateOf,
  spanBox,
  bigEnough,
  travelled,
  penBounds,
  penPath,
  cleanTyped,
};
