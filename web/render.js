// Pages and thumbnails of the active document in pane 1: the page list scaled by `--z`, lazy
// rendering of the pages within one view height of the visible part, sharp re-renders after a zoom,
// the current page, and the thumbnail column with its selection and drag reordering.
import { bindLayers, renderAnnots } from "./annots.js";
import { buildLinkLayer } from "./fields.js";
import { iconSvg } from "./icons.js";
import { pageOp } from "./pageops.js";
import { isGone, pageProxy, setResizeListener } from "./pagerecs.js";
import { S } from "./state.js";
import { syncUi } from "./sync.js";
import { buildTextLayer, dropGroups } from "./textlayer.js";
import { ZSTEPS, $, el } from "./util.js";
import {
  GOTO_MARGIN, RERENDER_DELAY_MS, THUMB_W, anchoredScroll, canvasSize, clampZoom, currentPage,
  fitPageZoom, fitWidthZoom, isNearView, pageNumber, renderScale, thumbBox, thumbScale, wheelZoom,
  zoomAnchor, zoomStep,
} from "./viewmath.js";

let zoomTimer = 0;
let pageWatch = null;
let tops = null; // top edges of the page elements, in scroll coordinates; null when stale
const live = new Set(); // pages holding a picture or a text layer: the only ones a release can concern

let thumbQueue = [];
let thumbPumping = false;
let thumbWatch = null;
let thAnchor = 0; // anchor of shift-clicks in the thumbnail column, shared by all documents

function viewer() {
  return $("#viewer");
}

function dpr() {
  return window.devicePixelRatio || 1;
}

function showZoom() {
  $("#pages").style.setProperty("--z", S.zoom);
  $("#zLbl").textContent = Math.round(S.zoom * 100) + " %";
}

// ---- page list ----------------------------------------------------------------------------------

function pageTops() {
  if (tops && tops.length === S.pages.length) return tops;
  const t = S.pages.map((pg) => (pg.el ? pg.el.offsetTop : 0));
  // A list not laid out yet (hidden area) reads all zeros: measure again next time.
  if (t.length < 2 || t[t.length - 1] > 0) tops = t;
  return t;
}

function pageTop(pg) {
  return pageTops()[pg.n - 1] ?? 0;
}

function makePageEl(pg) {
  const page = el("div", "page");
  page.dataset.n = pg.n;
  page.style.setProperty("--w", pg.w);
  page.style.setProperty("--h", pg.h);
  const cv = el("canvas", "cv");
  cv.width = 0;
  cv.height = 0;
  const tl = el("div", "tl");
  const ll = el("div", "ll");
  const al = el("div", "al");
  page.append(cv, tl, ll, al);
  Object.assign(pg, { el: page, cv, tl, ll, al, rendered: false, busy: false, task: null, tlBuilt: false, tlBusy: false });
  return page;
}

/** Builds pane 1's page list for `S.pages`; pages render as they come within one view height of the view. */
function buildPages() {
  pageWatch?.disconnect();
  const list = $("#pages");
  list.textContent = "";
  live.clear();
  tops = null;
  S.gen += 1;
  showZoom();
  pageWatch = new IntersectionObserver(
    (entries) => {
      for (const en of entries) {
        const pg = S.pages[Number(en.target.dataset.n) - 1];
        if (!pg || pg.el !== en.target) continue;
        if (en.isIntersecting) renderPage(pg);
        else releasePage(pg);
      }
    },
    { root: viewer(), rootMargin: "100% 0px" },
  );
  const frag = document.createDocumentFragment();
  for (const pg of S.pages) frag.append(makePageEl(pg));
  list.append(frag);
  for (const pg of S.pages) {
    bindLayers(pg);
    buildLinkLayer(pg, 1);
    pageWatch.observe(pg.el);
  }
}

/** True when the page element overlaps the document area extended by one area height above and below. */
function nearViewport(pg) {
  if (!pg.el?.isConnected) return false;
  const v = viewer();
  const top = pageTop(pg);
  return isNearView(top, top + pg.el.offsetHeight, v.scrollTop, v.clientHeight);
}

// ---- rendering ----------------------------------------------------------------------------------

/** Renders a page near the view at the current zoom; its visible canvas keeps the old picture until the new one lands. */
function renderPage(pg) {
  if (pg.rendered || !pg.el) return Promise.resolve();
  if (pg.busy) return pg.rp || Promise.resolve();
  pg.busy = true;
  pg.released = false;
  const gen = S.gen;
  pg.rp = (async () => {
    try {
      const proxy = await pageProxy(pg);
      // Released while its page object was on its way: there is no task to cancel yet.
      if (gen !== S.gen || !pg.el || pg.released) return;
      const viewport = proxy.getViewport({ scale: renderScale(pg.w, pg.h, S.zoom, dpr()) });
      const size = canvasSize(viewport.width, viewport.height);
      const off = document.createElement("canvas");
      off.width = size.width;
      off.height = size.height;
      const ctx = off.getContext("2d", { alpha: false });
      ctx.fillStyle = "#fff";
      ctx.fillRect(0, 0, off.width, off.height);
      pg.task = proxy.render({ canvas: off, canvasContext: ctx, viewport });
      await pg.task.promise;
      if (gen !== S.gen || !pg.el) return;
      pg.cv.width = off.width;
      pg.cv.height = off.height;
      pg.cv.getContext("2d", { alpha: false }).drawImage(off, 0, 0);
      off.width = off.height = 0;
      pg.rendered = true;
      live.add(pg);
      buildTextLayer(pg);
    } catch (e) {
      if (e?.name !== "RenderingCancelledException" && !isGone(pg)) console.error(e);
    } finally {
      pg.busy = false;
      pg.task = null;
      pg.rp = null;
      if (pg.freeLater && !pg.rendered) freePageData(pg);
      pg.freeLater = false;
      if (gen !== S.gen) renderVisible();
    }
  })();
  return pg.rp;
}

/** Frees a page's picture and text layer. */
function releasePage(pg) {
  pg.released = true;
  try {
    pg.task?.cancel();
  } catch {
    // a task that already ended cannot be cancelled
  }
  if (pg.busy) pg.freeLater = true; // the cancelled render frees the page's data when it ends
  if (!pg.rendered && !pg.tlBuilt && !(pg.cv && pg.cv.width)) return;
  if (pg.cv) {
    // A fresh element rather than a zero-sized one: the old one's drawing context goes with it.
    pg.cv.width = pg.cv.height = 0;
    const cv = el("canvas", "cv");
    cv.width = cv.height = 0;
    pg.cv.replaceWith(cv);
    pg.cv = cv;
  }
  pg.rendered = false;
  pg.tl?.replaceChildren();
  pg.tlBuilt = false;
  live.delete(pg);
  // Text groups come back from the text content when the page does.
  dropGroups(pg);
  freePageData(pg);
}

/**
 * Lets pdf.js drop the drawing operations and pictures it keeps for a page that neither pane 1 nor
 * its thumbnail still needs. pdf.js declines while a render is using them, and forgets the request
 * when another render starts: thumbnails ask again once they are drawn.
 */
function freePageData(pg) {
  if (live.has(pg) || pg.busy) return;
  try {
    pg.proxy?.cleanup();
  } catch {
    // a page of a destroyed document has nothing left to free
  }
}

/** The indexes of the pages near the view (binary search over the page tops). */
function nearRange() {
  const v = viewer();
  const t = pageTops();
  const from = v.scrollTop - v.clientHeight;
  const to = v.scrollTop + 2 * v.clientHeight;
  let lo = 0;
  let hi = t.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (t[mid] + S.pages[mid].el.offsetHeight > from) hi = mid;
    else lo = mid + 1;
  }
  const near = [];
  for (let i = lo; i < t.length && t[i] < to; i++) near.push(i);
  return near;
}

/** Renders every page near the view and frees the rendered pages that are no longer near it. */
function renderVisible() {
  if (!S.pages.length || !S.pages[0].el?.isConnected) return;
  const near = new Set(nearRange().map((i) => S.pages[i]));
  for (const pg of [...live]) if (!near.has(pg)) releasePage(pg);
  for (const pg of near) renderPage(pg);
}

/**
 * Renders page `pg` now if it is not, and waits until it is: the one way for other modules to get
 * a page with its picture (and then its text layer). Answers whether the page is rendered.
 */
async function ensureRendered(pg) {
  for (let i = 0; i < 3 && pg.el && !pg.rendered; i++) await renderPage(pg);
  return !!pg.rendered;
}

/** Settles when the render of `pg` under way, if any, has ended (drawn, cancelled or failed). */
function renderDone(pg) {
  return pg?.rp || Promise.resolve();
}

/** Marks every page stale and renders the ones near the view again at the current zoom. */
function rerender() {
  S.gen += 1;
  for (const pg of S.pages) {
    try {
      pg.task?.cancel();
    } catch {
      // already finished
    }
    pg.rendered = false;
  }
  renderVisible();
}

// ---- real page sizes ---------------------------------------------------------------------------

const resized = new Set();
let resizeFrame = 0;

/**
 * Page `pg` turned out to have another size than page 1's, which it was laid out at: its element,
 * thumbnail placeholder and annotations follow at the next frame, all such pages at once.
 */
function pageResized(pg) {
  if (!pg.el?.isConnected) return; // a parked document lays its pages out from the records when shown
  resized.add(pg);
  if (!resizeFrame) resizeFrame = requestAnimationFrame(applySizes);
}

/** Applies the sizes that changed, keeping the view on the same spot of the current page. */
function applySizes() {
  resizeFrame = 0;
  const pages = [...resized].filter((p) => p.el?.isConnected);
  resized.clear();
  if (!pages.length) return;
  const v = viewer();
  const cur = S.pages[S.cur - 1];
  // The current page's top edge keeps its place in the view (not a fraction of its height, as for
  // a zoom: the page itself may be the one whose height changed).
  const offset = cur?.el ? v.scrollTop - pageTop(cur) : null;
  for (const pg of pages) {
    pg.el.style.setProperty("--w", pg.w);
    pg.el.style.setProperty("--h", pg.h);
    if (pg.th && !pg.thDone) pg.th.querySelector(".thBox")?.replaceWith(thumbPlaceholder(pg));
    renderAnnots(pg);
  }
  tops = null;
  if (offset !== null) v.scrollTop = pageTop(cur) + offset;
  renderVisible();
}

// ---- zoom ---------------------------------------------------------------------------------------

/** Sets pane 1's zoom; keeps the view on the same spot of the current page unless `noAnchor`. */
function setZoom(z, noAnchor, free) {
  z = clampZoom(Number(z), !!free);
  const v = viewer();
  const pg = S.pages[S.cur - 1];
  const anchor = !noAnchor && pg?.el ? zoomAnchor(pageTop(pg), pg.el.offsetHeight, v.scrollTop) : null;
  S.zoom = z;
  showZoom();
  tops = null;
  if (anchor !== null) v.scrollTop = anchoredScroll(pageTop(pg), pg.el.offsetHeight, anchor);
  clearTimeout(zoomTimer);
  zoomTimer = setTimeout(rerender, RERENDER_DELAY_MS);
  syncUi();
}

/** One zoom step up (dir > 0) or down. */
function stepZoom(dir) {
  setZoom(zoomStep(S.zoom, dir, ZSTEPS));
}

/** The zoom at which `pg` fills the width of the document area `ve`, at most `cap`. */
function fitWidthValue(pg, cap, ve = viewer()) {
  return fitWidthZoom(pg.w, ve.clientWidth, window.innerWidth, cap);
}

/** Fits the current page whole into pane 1. */
function fitPage() {
  const pg = S.pages[S.cur - 1] || S.pages[0];
  if (!pg) return;
  const v = viewer();
  setZoom(fitPageZoom(pg.w, pg.h, v.clientWidth, v.clientHeight, window.innerWidth), false, true);
}

// ---- current page -------------------------------------------------------------------------------

function markThumbCur(n) {
  $("#thumbs .th.cur")?.classList.remove("cur");
  S.pages[n - 1]?.th?.classList.add("cur");
}

/** Shows `n` as the current page in the page box and on its thumbnail, touching nothing else. */
function showCur(n) {
  $("#pgIn").value = n;
  $("#pgTot").textContent = "/ " + S.pages.length;
  markThumbCur(n);
}

/** Makes `n` the current page: page box, thumbnail marks and the bars. */
function setCur(n) {
  S.cur = n;
  if (S.thSel.size <= 1) S.thSel = new Set([n - 1]);
  paintThumbSel();
  showCur(n);
  revealThumb(n);
  syncUi();
}

/** Scrolls the thumbnail column, when shown, so that page `n`'s thumbnail is in sight. */
function revealThumb(n) {
  const th = S.pages[n - 1]?.th;
  const col = $("#thumbs");
  if (th?.isConnected && !col.hidden) {
    const top = th.offsetTop - col.offsetTop;
    if (top < col.scrollTop || top + th.offsetHeight > col.scrollTop + col.clientHeight) col.scrollTop = top - 24;
  }
}

/** Shows page `n` (rounded, 1 when not a number, within the document). */
function goto(n) {
  if (!S.pages.length) return;
  const p = pageNumber(n, S.pages.length);
  const pg = S.pages[p - 1];
  if (pg.el) viewer().scrollTop = pageTop(pg) - GOTO_MARGIN;
  setCur(p);
  renderVisible();
}

/** After a scroll: the current page is the last one starting above 35 % of the view's height. */
function followScroll() {
  if (!S.pages.length || !S.pages[0].el?.isConnected) return;
  const v = viewer();
  const n = currentPage(pageTops(), v.scrollTop, v.clientHeight);
  if (n !== S.cur) setCur(n);
}

// ---- thumbnails ---------------------------------------------------------------------------------

/** The selected pages as 0-based indexes in ascending order, or the current page alone. */
function selIdx() {
  const sel = [...S.thSel].filter((i) => Number.isInteger(i) && i >= 0 && i < S.pages.length).sort((a, b) => a - b);
  return sel.length ? sel : [S.cur - 1];
}

/** Marks the selected thumbnails. */
function paintThumbSel() {
  for (const th of document.querySelectorAll("#thumbs .th.sel")) th.classList.remove("sel");
  for (const i of S.thSel) S.pages[i]?.th?.classList.add("sel");
}

function thumbCanvas(pg, proxy) {
  const viewport = proxy.getViewport({ scale: thumbScale(pg.w, dpr()) });
  const size = canvasSize(viewport.width, viewport.height);
  const canvas = el("canvas", "thBox");
  canvas.width = size.width;
  canvas.height = size.height;
  const box = thumbBox(pg.w, pg.h);
  canvas.style.width = box.width + "px";
  canvas.style.height = box.height + "px";
  const ctx = canvas.getContext("2d", { alpha: false });
  ctx.fillStyle = "#fff";
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  return { canvas, task: proxy.render({ canvas, canvasContext: ctx, viewport }) };
}

function thumbPlaceholder(pg) {
  const box = thumbBox(pg.w, pg.h);
  const ph = el("div", "thBox");
  ph.style.cssText = `width:${box.width}px;height:${box.height}px`;
  return ph;
}

function releaseThumb(pg) {
  thumbQueue = thumbQueue.filter((q) => q !== pg);
  if (!pg.thDone || !pg.th) return;
  const cv = pg.th.querySelector("canvas.thBox");
  if (cv) {
    cv.width = cv.height = 0;
    cv.replaceWith(thumbPlaceholder(pg));
  }
  pg.thDone = false;
}

/** Renders the queued thumbnails strictly one after another; a failure keeps the white placeholder. */
async function pumpThumbs() {
  if (thumbPumping) return;
  thumbPumping = true;
  try {
    while (thumbQueue.length) {
      const pg = thumbQueue.shift();
      if (!pg.th || pg.thDone || !pg.thNear) continue;
      const th = pg.th;
      try {
        const proxy = await pageProxy(pg);
        if (pg.th !== th || !th.isConnected || !pg.thNear) continue;
        const { canvas, task } = thumbCanvas(pg, proxy);
        await task.promise;
        freePageData(pg); // the thumbnail is drawn once; only the page itself renders again
        if (pg.th !== th || !th.isConnected || !pg.thNear) {
          canvas.width = canvas.height = 0;
          continue;
        }
        th.querySelector(".thBox").replaceWith(canvas);
        pg.thDone = true;
      } catch (e) {
        console.warn(e);
      }
    }
  } finally {
    thumbPumping = false;
  }
}

const TH_ACTIONS = [
  ["up", "up", "Monter"],
  ["down", "down", "Descendre"],
  ["rotr", "rotr", "Pivoter"],
  ["del", "trash", "Supprimer"],
];

let thTemplate = null;

// One thumbnail cloned from a template: a thousand pages cost a thousand clones, not a thousand builds.
function thumbTemplate() {
  if (thTemplate) return thTemplate;
  const th = el("div", "th");
  th.draggable = true;
  const acts = el("div", "thActs");
  for (const [act, icon, label] of TH_ACTIONS) {
    const b = el("button", "thAct");
    b.type = "button";
    b.dataset.act = act;
    b.title = label;
    b.setAttribute("aria-label", label);
    b.innerHTML = iconSvg(icon);
    acts.append(b);
  }
  th.append(el("div", "thBox"), el("div", "thNum"), acts);
  thTemplate = th;
  return th;
}

/** Builds the thumbnail column; thumbnails render one at a time as they come near its visible part. */
function buildThumbs() {
  resetThumbs();
  fillThumbs();
}

/** Empties the thumbnail column and shows or hides it as the user last chose. */
function resetThumbs() {
  const col = $("#thumbs");
  col.textContent = "";
  thumbWatch?.disconnect();
  thumbWatch = null;
  thumbQueue = [];
  if (S.thumbsOpen === undefined) S.thumbsOpen = window.innerWidth > 700;
  col.hidden = !S.thumbsOpen;
  $("#bThumbs").classList.toggle("on", S.thumbsOpen);
}

/**
 * Puts one thumbnail per page of `S.pages` into the column emptied by `resetThumbs`. Loading does
 * this once the first page is on screen: a thousand thumbnails cost a tenth of a second that the
 * first page need not wait for.
 */
function fillThumbs() {
  const col = $("#thumbs");
  col.textContent = "";
  thumbWatch?.disconnect();
  thumbQueue = [];
  // Thumbnails far from the column's visible part give their picture back, as pages do: a long
  // document would otherwise end up holding a canvas for every page.
  thumbWatch = new IntersectionObserver(
    (entries) => {
      for (const en of entries) {
        const pg = S.pages[Number(en.target.dataset.n) - 1];
        if (!pg || pg.th !== en.target) continue;
        pg.thNear = en.isIntersecting;
        if (en.isIntersecting) thumbQueue.push(pg);
        else releaseThumb(pg);
      }
      pumpThumbs();
    },
    { root: col, rootMargin: "300px 0px" },
  );
  const tpl = thumbTemplate();
  const frag = document.createDocumentFragment();
  for (const pg of S.pages) {
    const th = tpl.cloneNode(true);
    th.dataset.n = pg.n;
    th.firstChild.replaceWith(thumbPlaceholder(pg));
    th.children[1].textContent = String(pg.n);
    pg.th = th;
    pg.thDone = false;
    pg.thNear = false;
    frag.append(th);
  }
  col.append(frag);
  for (const pg of S.pages) thumbWatch.observe(pg.th);
  paintThumbSel();
  markThumbCur(S.cur);
  revealThumb(S.cur);
}

function toggleThumbs() {
  if (!S.pdf) return;
  S.thumbsOpen = !S.thumbsOpen;
  $("#thumbs").hidden = !S.thumbsOpen;
  $("#bThumbs").classList.toggle("on", S.thumbsOpen);
}

/** A click in the thumbnail column: actions, shift and Ctrl selection, or going to the page. */
function thClick(e) {
  const th = e.target.closest(".th");
  if (!th) return;
  const col = $("#thumbs");
  col.focus({ preventScroll: true });
  const i = Number(th.dataset.n) - 1;
  const act = e.target.closest(".thAct")?.dataset.act;
  if (act) {
    if (!S.thSel.has(i)) S.thSel = new Set([i]);
    paintThumbSel();
    pageOp(act, selIdx());
  } else if (e.shiftKey) {
    const [a, b] = thAnchor <= i ? [thAnchor, i] : [i, thAnchor];
    S.thSel = new Set(Array.from({ length: b - a + 1 }, (_, k) => a + k));
  } else if (e.ctrlKey || e.metaKey) {
    const sel = new Set(S.thSel);
    if (sel.has(i) && sel.size > 1) sel.delete(i);
    else sel.add(i);
    S.thSel = sel;
    thAnchor = i;
  } else {
    S.thSel = new Set([i]);
    thAnchor = i;
    goto(i + 1);
  }
  paintThumbSel();
  syncUi();
}

function clearDropMarks() {
  for (const t of document.querySelectorAll("#thumbs .dropAbove, #thumbs .dropBelow, #thumbs .dragging")) {
    t.classList.remove("dropAbove", "dropBelow", "dragging");
  }
}

function isThumbDrag(e) {
  return Array.from(e.dataTransfer?.types || []).includes("text/x-ondrafel-pages");
}

/** Drag reordering in the thumbnail column: the selected pages move to the gap shown by the line. */
function bindThumbDrag(col) {
  col.addEventListener("dragstart", (e) => {
    const th = e.target.closest?.(".th");
    if (!th) return;
    const i = Number(th.dataset.n) - 1;
    if (!S.thSel.has(i)) S.thSel = new Set([i]);
    paintThumbSel();
    e.dataTransfer.setData("text/plain", "pages");
    e.dataTransfer.setData("text/x-ondrafel-pages", "pages");
    e.dataTransfer.effectAllowed = "move";
    for (const k of S.thSel) S.pages[k]?.th?.classList.add("dragging");
  });
  col.addEventListener("dragover", (e) => {
    const th = e.target.closest?.(".th");
    if (!th || !isThumbDrag(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    const r = th.getBoundingClientRect();
    const below = e.clientY > r.top + r.height / 2;
    for (const t of col.querySelectorAll(".dropAbove, .dropBelow")) if (t !== th) t.classList.remove("dropAbove", "dropBelow");
    th.classList.toggle("dropAbove", !below);
    th.classList.toggle("dropBelow", below);
  });
  col.addEventListener("drop", (e) => {
    const th = e.target.closest?.(".th");
    if (!th || !isThumbDrag(e)) return;
    e.preventDefault();
    const gap = Number(th.dataset.n) - 1 + (th.classList.contains("dropBelow") ? 1 : 0);
    clearDropMarks();
    pageOp("move", selIdx(), gap);
  });
  col.addEventListener("dragend", clearDropMarks);
}

// ---- wiring -------------------------------------------------------------------------------------

function initRender() {
  setResizeListener(pageResized);
  const v = viewer();
  let queued = false;
  v.addEventListener("scroll", () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      followScroll();
    });
  });
  v.addEventListener(
    "wheel",
    (e) => {
      if (!(e.ctrlKey || e.metaKey) || !S.pages.length) return;
      e.preventDefault();
      setZoom(wheelZoom(S.zoom, e.deltaY));
    },
    { passive: false },
  );
  const col = $("#thumbs");
  col.addEventListener("click", thClick);
  bindThumbDrag(col);
  window.addEventListener("resize", () => {
    tops = null;
    renderVisible();
  });
}

export {
  buildPages, buildThumbs, resetThumbs, fillThumbs, paintThumbSel, pumpThumbs, renderPage, renderVisible, releasePage, rerender,
  ensureRendered, renderDone, nearViewport, setZoom, stepZoom, fitWidthValue, fitPage, goto, setCur, showCur, selIdx,
  toggleThumbs, initRender, thClick, THUMB_W,
};
