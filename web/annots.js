// The annotation layer: drawing the user's annotations on each page, selecting, moving, resizing,
// drawing rectangles, highlights and pen strokes, new text boxes, duplicating, deleting, nudging.
// Geometry lives in annotmath.js; this module wires it to the page.
import {
  applyDrag,
  bigEnough,
  cleanTyped,
  copyOf,
  DRAG_START_PX,
  duplicateOf,
  hasHandles,
  isTextual,
  nudged,
  NOTE_SIZE,
  PEN_STEP_PX,
  penBounds,
  penPath,
  spanBox,
  travelled,
} from "./annotmath.js";
import { cssFont } from "./fontkeys.js";
import { pushHist } from "./history.js";
import { renderProps } from "./props.js";
import { S } from "./state.js";
import { $, el, uid } from "./util.js";

const SVG_NS = "http://www.w3.org/2000/svg";
const CORNERS = ["nw", "ne", "sw", "se"];

// ---- Lookups -----------------------------------------------------------------------------------

function findAnn(id) {
  return S.annots.find((a) => a.id === id);
}

function pageOf(a) {
  return S.pages[a.n - 1];
}

function curAnn() {
  return S.sel == null ? null : findAnn(S.sel) || null;
}

function layersOf(pg) {
  return [pg.al, pg.al2].filter(Boolean);
}

function layerEl(a) {
  const pg = pageOf(a);
  return pg?.al ? pg.al.querySelector(`[data-id="${CSS.escape(a.id)}"]`) : null;
}

/** The pointer position of `e` in page units. */
function ptOf(pg, e) {
  const r = pg.al.getBoundingClientRect();
  const k = pg.w ? r.width / pg.w || 1 : 1;
  return { x: (e.clientX - r.left) / k, y: (e.clientY - r.top) / k };
}

// ---- Elements ----------------------------------------------------------------------------------

function place(node, x, y, w, h) {
  node.style.left = x + "px";
  node.style.top = y + "px";
  if (w != null) node.style.width = w + "px";
  if (h != null) node.style.height = h + "px";
}

function textEl(a, cls) {
  const t = el("div", cls, a.text);
  place(t, a.x, a.y);
  Object.assign(t.style, {
    fontFamily: cssFont(a.kind),
    fontSize: a.size + "px",
    fontWeight: a.bold ? "bold" : "normal",
    fontStyle: a.italic ? "italic" : "normal",
    color: a.color,
  });
  return t;
}

function penEl(a, pg) {
  const svg = document.createElementNS(SVG_NS, "svg");
  svg.setAttribute("class", "a a-pen");
  svg.setAttribute("width", pg.w);
  svg.setAttribute("height", pg.h);
  svg.setAttribute("viewBox", `0 0 ${pg.w} ${pg.h}`);
  const d = penPath(a.pts);
  const path = (cls, color, w) => {
    const p = document.createElementNS(SVG_NS, "path");
    p.setAttribute("class", cls);
    p.setAttribute("d", d);
    p.setAttribute("stroke", color);
    p.setAttribute("stroke-width", w);
    svg.append(p);
  };
  path("hit", "transparent", Math.max(a.w, 10));
  path("ink", a.color, a.w);
  if (a.id === S.sel) {
    const b = penBounds(a.pts);
    const r = document.createElementNS(SVG_NS, "rect");
    r.setAttribute("class", "pen-sel");
    for (const [k, v] of Object.entries({ x: b.x - 4, y: b.y - 4, width: b.w + 8, height: b.h + 8 })) {
      r.setAttribute(k, v);
    }
    svg.append(r);
  }
  return svg;
}

function boxEl(a, cls) {
  const d = el("div", cls);
  place(d, a.x, a.y, a.w, a.h);
  return d;
}

/** The elements that show `a`, bottom first. */
function makeEls(a, pg = pageOf(a)) {
  const out = [];
  let main = null;
  switch (a.type) {
    case "edit": {
      const cover = el("div", "a-cover");
      cover.dataset.cid = a.id;
      place(cover, a.cx, a.cy, a.cw, a.ch);
      cover.style.background = a.bg;
      out.push(cover);
      main = textEl(a, "a a-edit");
      break;
    }
    case "text":
      main = textEl(a, "a a-text");
      break;
    case "image": {
      main = boxEl(a, "a a-img");
      const img = el("img");
      img.alt = "";
      img.draggable = false;
      img.src = S.imgs[a.img]?.url || "";
      main.append(img);
      break;
    }
    case "rect":
      main = boxEl(a, "a a-rect");
      main.style.background = a.fill || "transparent";
      main.style.border = a.stroke ? `${a.sw}px solid ${a.stroke}` : "none";
      break;
    case "hl":
      main = boxEl(a, "a a-hl m-" + (a.mode || "hl"));
      main.style.setProperty("--c", a.color);
      break;
    case "link":
      main = boxEl(a, "a a-link");
      main.title = a.url != null ? a.url : "Page " + a.page;
      break;
    case "note":
      main = boxEl({ x: a.x, y: a.y, w: NOTE_SIZE, h: NOTE_SIZE }, "a a-note");
      main.title = a.text || "Commentaire vide";
      break;
    case "pen":
      main = penEl(a, pg);
      break;
    default:
      return out; // `nolink` markers are never drawn
  }
  main.dataset.id = a.id;
  if (a.id === S.sel) {
    main.classList.add("sel");
    if (hasHandles(a)) {
      for (const c of CORNERS) {
        const h = el("div", "hd " + c);
        h.dataset.h = c;
        main.append(h);
      }
    }
  }
  out.push(main);
  return out;
}

// ---- Drawing -----------------------------------------------------------------------------------

function renderAnnots(pg) {
  if (!pg?.al) return;
  const open = S.editing && findAnn(S.editing);
  if (open && open.n === pg.n) return; // the inline editor lives in this layer
  for (const layer of layersOf(pg)) {
    layer.textContent = "";
    for (const a of S.annots) if (a.n === pg.n) layer.append(...makeEls(a, pg));
  }
}

function renderAllAnnots() {
  for (const pg of S.pages) renderAnnots(pg);
}

function dropEls(id, pg) {
  for (const layer of layersOf(pg)) {
    for (const node of layer.querySelectorAll(`[data-id="${CSS.escape(id)}"],[data-cid="${CSS.escape(id)}"]`)) {
      node.remove();
    }
  }
}

function renderOne(a) {
  const pg = pageOf(a);
  if (!pg?.al) return;
  dropEls(a.id, pg);
  for (const layer of layersOf(pg)) layer.append(...makeEls(a, pg));
}

/** Puts `next` in the place of the record with the same id, and draws it. */
function replaceAnn(next) {
  const i = S.annots.findIndex((a) => a.id === next.id);
  if (i < 0) return;
  S.annots[i] = next;
  renderOne(next);
}

// ---- Selection and list changes ----------------------------------------------------------------

function redrawId(id) {
  const a = id != null ? findAnn(id) : null;
  if (a) renderOne(a);
}

function selectAnn(id) {
  const prev = S.sel;
  S.sel = id;
  redrawId(prev);
  const i = S.annots.findIndex((a) => a.id === id);
  if (i >= 0) {
    const [a] = S.annots.splice(i, 1);
    S.annots.push(a);
    renderOne(a);
  }
  renderProps(true);
}

function claimSel(id) {
  const prev = S.sel;
  S.sel = id;
  redrawId(prev);
}

function deselect() {
  if (S.sel == null) return;
  const prev = S.sel;
  S.sel = null;
  redrawId(prev);
  renderProps(true);
}

function removeAnn(id, hist) {
  const i = S.annots.findIndex((a) => a.id === id);
  if (i < 0) return;
  const [a] = S.annots.splice(i, 1);
  if (S.sel === id) S.sel = null;
  if (S.editing === id) S.editing = null;
  const pg = pageOf(a);
  if (pg) dropEls(id, pg);
  if (hist) pushHist();
  renderProps(true);
}

function dupAnn() {
  const a = curAnn();
  if (!a || a.type === "nolink") return;
  const copy = duplicateOf(a, uid());
  S.annots.push(copy);
  pushHist();
  selectAnn(copy.id);
}

function nudgeSel(dx, dy) {
  const a = curAnn();
  if (!a) return;
  replaceAnn(nudged(a, dx, dy));
  pushHist();
}

// ---- Text boxes (a plain inline editor for new and existing boxes) -----------------------------

function commitText() {
  const a = S.editing && findAnn(S.editing);
  if (!a) {
    S.editing = null;
    return;
  }
  const node = layerEl(a);
  const typed = cleanTyped(node ? node.innerText : a.text);
  const isNew = S.newId === a.id;
  S.editing = null;
  S.newId = null;
  if (!typed.trim()) {
    if (isNew) removeAnn(a.id, false);
    else {
      renderOne(a);
      return;
    }
    return;
  }
  const changed = typed !== a.text;
  replaceAnn({ ...a, text: typed });
  if (changed || isNew) pushHist();
}

function openText(a) {
  S.editing = a.id;
  renderOne(a);
  const node = layerEl(a);
  if (!node) return;
  node.contentEditable = "plaintext-only";
  node.classList.add("editing");
  node.addEventListener("blur", () => S.editing === a.id && commitText(), { once: true });
  node.addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      e.preventDefault();
      node.blur();
    }
  });
  node.focus();
  const range = document.createRange();
  range.selectNodeContents(node);
  range.collapse(false);
  const sel = getSelection();
  sel.removeAllRanges();
  sel.addRange(range);
}

function newText(pg, p) {
  const d = S.def.text;
  const size = d.size;
  const a = { id: uid(), type: "text", n: pg.n, x: p.x, y: p.y - size * 0.6, size, kind: d.kind, bold: d.bold, italic: d.italic, color: d.color, text: "" };
  S.annots.push(a);
  S.newId = a.id;
  claimSel(a.id);
  openText(a);
}

// ---- Pointer gestures --------------------------------------------------------------------------

/** Follows the pointer until release; `move(e)` on each move, `end(e)` once. */
function follow(move, end) {
  const onMove = (e) => move(e);
  const onEnd = (e) => {
    window.removeEventListener("pointermove", onMove);
    window.removeEventListener("pointerup", onEnd);
    window.removeEventListener("pointercancel", onEnd);
    end(e);
  };
  window.addEventListener("pointermove", onMove);
  window.addEventListener("pointerup", onEnd);
  window.addEventListener("pointercancel", onEnd);
}

function startDrag(pg, a, e, mode, wasSel) {
  const p0 = ptOf(pg, e);
  const o = copyOf(a);
  let moved = false;
  follow(
    (ev) => {
      const p = ptOf(pg, ev);
      const dx = p.x - p0.x;
      const dy = p.y - p0.y;
      if (!moved && !travelled(dx, dy, S.zoom, DRAG_START_PX)) return;
      moved = true;
      replaceAnn(applyDrag(o, mode, dx, dy, pg));
    },
    () => {
      if (moved) pushHist();
      else if (wasSel && mode === "move" && isTextual(a)) openText(findAnn(a.id));
    },
  );
}

/** Draws a box-shaped record from the press point; kept only when big enough. */
function drawBox(pg, e, make) {
  const p0 = ptOf(pg, e);
  const a = { id: uid(), n: pg.n, ...make(), x: p0.x, y: p0.y, w: 0, h: 0 };
  S.annots.push(a);
  renderOne(a);
  follow(
    (ev) => {
      const p = ptOf(pg, ev);
      replaceAnn({ ...findAnn(a.id), ...spanBox(p0.x, p0.y, p.x, p.y) });
    },
    () => {
      const done = findAnn(a.id);
      if (!done) return;
      if (!bigEnough(done)) return removeAnn(a.id, false);
      pushHist();
      selectAnn(a.id);
    },
  );
}

function drawRect(pg, e) {
  const d = S.def.rect;
  drawBox(pg, e, () => ({ type: "rect", fill: d.fill, stroke: d.stroke, sw: d.sw }));
}

function drawHlBox(pg, e) {
  const d = S.def.hl;
  drawBox(pg, e, () => ({ type: "hl", color: d.color, mode: d.mode }));
}

function drawPen(pg, e) {
  const p0 = ptOf(pg, e);
  const d = S.def.pen;
  const a = { id: uid(), type: "pen", n: pg.n, pts: [[p0.x, p0.y]], color: d.color, w: d.w };
  S.annots.push(a);
  renderOne(a);
  follow(
    (ev) => {
      const cur = findAnn(a.id);
      const p = ptOf(pg, ev);
      const [lx, ly] = cur.pts[cur.pts.length - 1];
      if (!travelled(p.x - lx, p.y - ly, S.zoom, PEN_STEP_PX)) return;
      replaceAnn({ ...cur, pts: [...cur.pts, [p.x, p.y]] });
    },
    () => pushHist(),
  );
}

/** Highlights from the text selected on page `pg`: one mark per line box. */
function hlFromSelection(pg) {
  const sel = getSelection();
  if (!sel || sel.isCollapsed || !sel.rangeCount) return false;
  const r = pg.al.getBoundingClientRect();
  const k = pg.w ? r.width / pg.w || 1 : 1;
  const boxes = [];
  for (const c of sel.getRangeAt(0).getClientRects()) {
    if (c.width < 1 || c.height < 1) continue;
    const b = { x: (c.left - r.left) / k, y: (c.top - r.top) / k, w: c.width / k, h: c.height / k };
    const line = boxes.find((o) => Math.abs(o.y - b.y) < b.h / 2);
    if (line) {
      const x1 = Math.max(line.x + line.w, b.x + b.w);
      line.x = Math.min(line.x, b.x);
      line.w = x1 - line.x;
    } else boxes.push(b);
  }
  if (!boxes.length) return false;
  const d = S.def.hl;
  for (const b of boxes) S.annots.push({ id: uid(), type: "hl", n: pg.n, ...b, color: d.color, mode: d.mode });
  sel.removeAllRanges();
  pushHist();
  renderAnnots(pg);
  return true;
}

function onAlDown(pg, e) {
  if (e.button !== 0) return;
  const hit = e.target.closest?.("[data-id]");
  if (hit && pg.al.contains(hit)) {
    const id = hit.dataset.id;
    if (id === S.editing) return; // the editor places its caret
    if (S.editing) commitText();
    const a = findAnn(id);
    if (!a) return;
    e.preventDefault();
    const wasSel = S.sel === id;
    selectAnn(id);
    startDrag(pg, findAnn(id), e, e.target.dataset?.h || "move", wasSel);
    return;
  }
  if (e.target !== pg.al) return;
  const editing = Boolean(S.editing);
  if (editing) commitText();
  switch (S.tool) {
    case "text":
      e.preventDefault();
      if (!editing) newText(pg, ptOf(pg, e));
      break;
    case "rect":
      e.preventDefault();
      drawRect(pg, e);
      break;
    case "pen":
      e.preventDefault();
      drawPen(pg, e);
      break;
    default:
      break; // the other tools' layers belong to their own modules
  }
}

/** With the highlighter: a press off the text draws a mark box; a selection of text marks it. */
function onPageDownHl(pg, e) {
  if (S.tool !== "hl" || e.button !== 0) return;
  const onText = e.target !== pg.tl && pg.tl?.contains(e.target);
  if (onText) {
    follow(
      () => {},
      () => setTimeout(() => hlFromSelection(pg), 0),
    );
    return;
  }
  e.preventDefault();
  drawHlBox(pg, e);
}

function bindLayers(pg) {
  pg.al.addEventListener("pointerdown", (e) => onAlDown(pg, e));
  pg.al.addEventListener("dblclick", (e) => {
    const a = findAnn(e.target.closest?.("[data-id]")?.dataset.id);
    if (a && isTextual(a) && S.editing !== a.id) openText(a);
  });
  pg.el.addEventListener("pointerdown", (e) => onPageDownHl(pg, e));
}

// ---- Keys and presses outside the annotations ---------------------------------------------------

function typingIn(t) {
  return t && (t.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(t.tagName));
}

const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

function onKey(e) {
  if (!S.pdf || typingIn(e.target) || e.altKey) return;
  const mod = e.ctrlKey || e.metaKey;
  if (mod && !e.shiftKey && e.key.toLowerCase() === "d" && curAnn()) {
    e.preventDefault();
    dupAnn();
    return;
  }
  if (mod || S.sel == null) return;
  if (ARROWS[e.key]) {
    e.preventDefault();
    const step = e.shiftKey ? 10 : 1;
    nudgeSel(ARROWS[e.key][0] * step, ARROWS[e.key][1] * step);
  } else if (e.shiftKey) {
    // no other shifted key acts on the selection
  } else if (e.key === "Delete" || e.key === "Backspace") {
    e.preventDefault();
    removeAnn(S.sel, true);
  } else if (e.key === "Escape") {
    deselect();
  }
}

function onViewerDown(e) {
  if (S.sel == null || e.button !== 0) return;
  if (e.target.closest?.("[data-id]") || e.target.closest?.(".al")) return;
  deselect();
}

function initAnnots() {
  document.addEventListener("keydown", onKey);
  $("#viewer").addEventListener("pointerdown", onViewerDown);
}

export {
  findAnn,
  pageOf,
  curAnn,
  layerEl,
  ptOf,
  makeEls,
  renderAnnots,
  renderAllAnnots,
  renderOne,
  selectAnn,
  claimSel,
  deselect,
  removeAnn,
  dupAnn,
  nudgeSel,
  commitText,
  bindLayers,
  onAlDown,
  startDrag,
  drawRect,
  drawPen,
  initAnnots,
};
