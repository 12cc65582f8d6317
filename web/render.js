// Pages and thumbnails of the active document in pane 1: a plain first version that shows every
// page element, renders the pages near the view, follows the current page and zooms.
import { bindLayers } from "./annots.js";
import { buildLinkLayer } from "./fields.js";
import { S } from "./state.js";
import { syncUi } from "./sync.js";
import { ZSTEPS, $, clamp, el } from "./util.js";

const ZMIN = 0.5;
const ZMAX = 4;
const THUMB_W = 118;

let zoomTimer = 0;
let thumbQueue = [];
let thumbPumping = false;
let thumbWatch = null;

function viewer() {
  return $("#viewer");
}

function showZoom() {
  $("#pages").style.setProperty("--z", S.zoom);
  $("#zLbl").textContent = Math.round(S.zoom * 100) + " %";
}

/** Builds pane 1's page list for `S.pages`. */
function buildPages() {
  const list = $("#pages");
  list.textContent = "";
  S.gen += 1;
  showZoom();
  for (const pg of S.pages) {
    const page = el("div", "page");
    page.dataset.n = pg.n;
    page.style.setProperty("--w", pg.w);
    page.style.setProperty("--h", pg.h);
    const cv = el("canvas", "cv");
    const tl = el("div", "tl");
    const ll = el("div", "ll");
    const al = el("div", "al");
    page.append(cv, tl, ll, al);
    Object.assign(pg, { el: page, cv, tl, ll, al, rendered: false });
    bindLayers(pg);
    buildLinkLayer(pg, 1);
    list.append(page);
  }
}

/** True when the page element overlaps the document area extended by one area height above and below. */
function nearViewport(pg) {
  if (!pg.el) return false;
  const v = viewer().getBoundingClientRect();
  const r = pg.el.getBoundingClientRect();
  return r.bottom >= v.top - v.height && r.top <= v.bottom + v.height;
}

function renderScale(pg) {
  let s = S.zoom * Math.min(window.devicePixelRatio || 1, 2);
  const px = pg.w * pg.h * s * s;
  if (px > 16e6) s *= Math.sqrt(16e6 / px);
  return s;
}

async function renderPage(pg) {
  if (pg.rendered || pg.busy || !pg.el) return;
  pg.busy = true;
  const gen = S.gen;
  try {
    const viewport = pg.proxy.getViewport({ scale: renderScale(pg) });
    const canvas = document.createElement("canvas");
    canvas.width = Math.max(1, Math.floor(viewport.width));
    canvas.height = Math.max(1, Math.floor(viewport.height));
    const ctx = canvas.getContext("2d", { alpha: false });
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, canvas.width, canvas.height);
    pg.task = pg.proxy.render({ canvas, canvasContext: ctx, viewport });
    await pg.task.promise;
    if (gen === S.gen) {
      pg.cv.width = canvas.width;
      pg.cv.height = canvas.height;
      pg.cv.getContext("2d").drawImage(canvas, 0, 0);
      pg.rendered = true;
    }
  } catch (e) {
    if (e?.name !== "RenderingCancelledException") console.error(e);
  } finally {
    pg.busy = false;
    pg.task = null;
    if (gen !== S.gen) renderVisible();
  }
}

/** Frees a page's picture. */
function releasePage(pg) {
  try {
    pg.task?.cancel();
  } catch {
    // already finished
  }
  if (!pg.rendered) return;
  pg.cv.width = 0;
  pg.cv.height = 0;
  pg.rendered = false;
}

/** Renders every page near the view and frees the others. */
function renderVisible() {
  for (const pg of S.pages) {
    if (nearViewport(pg)) renderPage(pg);
    else if (pg.rendered) releasePage(pg);
  }
}

/** Renders the page now if needed and waits for it. */
async function ensureRendered(pg) {
  await renderPage(pg);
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

function pageTop(pg) {
  const v = viewer();
  return pg.el.getBoundingClientRect().top - v.getBoundingClientRect().top + v.scrollTop;
}

/** Sets pane 1's zoom; keeps the view on the same spot of the current page unless `noAnchor`. */
function setZoom(z, noAnchor, free) {
  z = clamp(Number(z) || 1, free ? 0.05 : ZMIN, ZMAX);
  const v = viewer();
  const pg = S.pages[S.cur - 1];
  const anchor = !noAnchor && pg?.el ? (v.scrollTop - pageTop(pg)) / pg.el.offsetHeight : null;
  S.zoom = z;
  showZoom();
  if (anchor !== null) v.scrollTop = pageTop(pg) + anchor * pg.el.offsetHeight;
  clearTimeout(zoomTimer);
  zoomTimer = setTimeout(rerender, 140);
  syncUi();
}

/** One zoom step up (dir > 0) or down. */
function stepZoom(dir) {
  const z = S.zoom;
  const next = dir > 0 ? (ZSTEPS.find((s) => s > z * 1.02) ?? ZMAX) : ([...ZSTEPS].reverse().find((s) => s < z / 1.02) ?? 0.1);
  setZoom(next);
}

/** The zoom at which `pg` fills the width of the document area, at most `cap`. */
function fitWidthValue(pg, cap = ZMAX, ve = viewer()) {
  const gutter = window.innerWidth <= 700 ? 18 : 36;
  return clamp((ve.clientWidth - gutter) / pg.w, 0.05, cap);
}

/** Fits the current page whole into pane 1. */
function fitPage() {
  const pg = S.pages[S.cur - 1] || S.pages[0];
  if (!pg) return;
  setZoom(Math.min(fitWidthValue(pg), (viewer().clientHeight - 30) / pg.h), false, true);
}

function markThumbCur(n) {
  for (const pg of S.pages) pg.th?.classList.toggle("cur", pg.n === n);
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
  const th = S.pages[n - 1]?.th;
  const col = $("#thumbs");
  if (th && !col.hidden) {
    const top = th.offsetTop - col.offsetTop;
    if (top < col.scrollTop || top + th.offsetHeight > col.scrollTop + col.clientHeight) col.scrollTop = top - 24;
  }
  syncUi();
}

/** Shows page `n` (rounded, 1 when not a number, within the document). */
function goto(n) {
  if (!S.pages.length) return;
  let p = Math.round(Number(n));
  if (!Number.isFinite(p) || p === 0) p = 1;
  p = clamp(p, 1, S.pages.length);
  const pg = S.pages[p - 1];
  if (pg.el) viewer().scrollTop = pageTop(pg) - 12;
  setCur(p);
  renderVisible();
}

/** After a scroll: the current page is the last one starting above 35 % of the view's height. */
function followScroll() {
  if (!S.pages.length || !S.pages[0].el) return;
  const v = viewer();
  const line = v.scrollTop + v.clientHeight * 0.35;
  let lo = 0;
  let hi = S.pages.length - 1;
  while (lo < hi) {
    const mid = (lo + hi + 1) >> 1;
    if (pageTop(S.pages[mid]) <= line) lo = mid;
    else hi = mid - 1;
  }
  if (lo + 1 !== S.cur) setCur(lo + 1);
}

/** The selected pages as 0-based indexes in ascending order, or the current page alone. */
function selIdx() {
  const sel = [...S.thSel].filter((i) => i >= 0 && i < S.pages.length).sort((a, b) => a - b);
  return sel.length ? sel : [S.cur - 1];
}

function paintThumbSel() {
  for (const pg of S.pages) pg.th?.classList.toggle("sel", S.thSel.has(pg.n - 1));
}

async function pumpThumbs() {
  if (thumbPumping) return;
  thumbPumping = true;
  try {
    while (thumbQueue.length) {
      const pg = thumbQueue.shift();
      if (!pg.th || pg.thDone) continue;
      try {
        const scale = (THUMB_W * Math.min(window.devicePixelRatio || 1, 2)) / pg.w;
        const viewport = pg.proxy.getViewport({ scale });
        const canvas = document.createElement("canvas");
        canvas.width = Math.max(1, Math.floor(viewport.width));
        canvas.height = Math.max(1, Math.floor(viewport.height));
        const ctx = canvas.getContext("2d", { alpha: false });
        ctx.fillStyle = "#fff";
        ctx.fillRect(0, 0, canvas.width, canvas.height);
        await pg.proxy.render({ canvas, canvasContext: ctx, viewport }).promise;
        if (!pg.th?.isConnected) continue;
        canvas.className = "thBox";
        canvas.style.width = THUMB_W + "px";
        canvas.style.height = Math.round((THUMB_W * pg.h) / pg.w) + "px";
        pg.th.querySelector(".thBox").replaceWith(canvas);
        pg.thDone = true;
      } catch (e) {
        console.warn(e);
      }
    }
  } finally {
    thumbPumping = false;
  }
}

/** Builds the thumbnail column; thumbnails render one at a time as they come near its visible part. */
function buildThumbs() {
  const col = $("#thumbs");
  col.textContent = "";
  thumbWatch?.disconnect();
  thumbQueue = [];
  if (S.thumbsOpen === undefined) S.thumbsOpen = window.innerWidth > 700;
  col.hidden = !S.thumbsOpen;
  $("#bThumbs").classList.toggle("on", S.thumbsOpen);
  thumbWatch = new IntersectionObserver(
    (entries) => {
      for (const en of entries) {
        if (!en.isIntersecting) continue;
        thumbWatch.unobserve(en.target);
        const pg = S.pages[Number(en.target.dataset.n) - 1];
        if (pg) thumbQueue.push(pg);
      }
      pumpThumbs();
    },
    { root: col, rootMargin: "300px 0px" },
  );
  for (const pg of S.pages) {
    const th = el("div", "th");
    th.draggable = true;
    th.dataset.n = pg.n;
    const box = el("div", "thBox");
    box.style.width = THUMB_W + "px";
    box.style.height = Math.round((THUMB_W * pg.h) / pg.w) + "px";
    th.append(box, el("div", "thNum", String(pg.n)));
    pg.th = th;
    pg.thDone = false;
    col.append(th);
    thumbWatch.observe(th);
  }
}

function toggleThumbs() {
  if (!S.pdf) return;
  S.thumbsOpen = !S.thumbsOpen;
  $("#thumbs").hidden = !S.thumbsOpen;
  $("#bThumbs").classList.toggle("on", S.thumbsOpen);
}

function initRender() {
  let queued = false;
  viewer().addEventListener("scroll", () => {
    if (queued) return;
    queued = true;
    requestAnimationFrame(() => {
      queued = false;
      followScroll();
      renderVisible();
    });
  });
  $("#thumbs").addEventListener("click", (e) => {
    const th = e.target.closest(".th");
    if (!th) return;
    const n = Number(th.dataset.n);
    S.thSel = new Set([n - 1]);
    goto(n);
  });
  window.addEventListener("resize", () => renderVisible());
}

export {
  buildPages, buildThumbs, paintThumbSel, pumpThumbs, renderPage, renderVisible, releasePage, rerender,
  ensureRendered, nearViewport, setZoom, stepZoom, fitWidthValue, fitPage, goto, setCur, showCur, selIdx,
  toggleThumbs, initRender,
};
