// The arithmetic of the page view: zoom limits and steps, fits, how sharp a page is rendered, which
// page is current and where the view goes back to after a zoom. Pure: sizes and positions come in
// as numbers (CSS pixels, or page units at scale 1 for page sizes), nothing here reads the DOM.

const ZMIN = 0.5; // lowest zoom reachable by buttons, keys and the wheel
const ZMAX = 4;
const ZFIT_MIN = 0.05; // the fit commands may go this low
const DPR_MAX = 2; // never render more than twice the CSS size…
const CANVAS_MAX_PX = 16e6; // …nor more than this many pixels for one page
const THUMB_W = 118;
const RERENDER_DELAY_MS = 140; // a run of zoom changes renders once, after this much calm
const CURRENT_LINE = 0.35; // the current page is the one under this fraction of the view's height
const GOTO_MARGIN = 12; // `goto` puts the page's top edge this far below the top of the view
const WHEEL_RATE = 0.0022;

function clampTo(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

/** A zoom within the manual limits, or down to the fit limit when `free`. */
function clampZoom(z, free = false) {
  if (!Number.isFinite(z)) return 1;
  return clampTo(z, free ? ZFIT_MIN : ZMIN, ZMAX);
}

/**
 * One zoom step from `z` up (dir > 0) or down, over the ascending list `steps`, within the manual
 * limits. The 2 % margin keeps a zoom that sits just off a step (a fit, a wheel turn) from
 * stepping to a value the eye cannot tell apart.
 */
function zoomStep(z, dir, steps) {
  let next;
  if (dir > 0) {
    next = steps.find((s) => s > z * 1.02) ?? ZMAX;
  } else {
    next = [...steps].reverse().find((s) => s < z / 1.02) ?? 0.1;
  }
  return clampZoom(next);
}

/** The zoom after a Ctrl+wheel turn of `deltaY`. */
function wheelZoom(z, deltaY) {
  return clampZoom(z * Math.exp(-WHEEL_RATE * deltaY));
}

function gutter(windowW) {
  return windowW <= 700 ? 18 : 36;
}

/**
 * The zoom at which a page `pageW` units wide fills an area `areaW` CSS pixels wide (its inner
 * width), in a window `windowW` wide, at most `cap`.
 */
function fitWidthZoom(pageW, areaW, windowW, cap = ZMAX) {
  return clampTo((areaW - gutter(windowW)) / pageW, ZFIT_MIN, cap);
}

/** The zoom at which a whole page fits the area (inner sizes in CSS pixels). */
function fitPageZoom(pageW, pageH, areaW, areaH, windowW) {
  const z = Math.min(fitWidthZoom(pageW, areaW, windowW), (areaH - 30) / pageH);
  return clampZoom(z, true);
}

/**
 * Canvas pixels per page unit for a page of `w` × `h` units shown at `zoom` on a screen of
 * density `dpr`: sharp up to a density of 2, and never more than 16 million pixels a page.
 */
function renderScale(w, h, zoom, dpr) {
  const density = Number.isFinite(dpr) && dpr > 0 ? Math.min(dpr, DPR_MAX) : 1;
  let s = zoom * density;
  const px = w * h * s * s;
  if (px > CANVAS_MAX_PX) s *= Math.sqrt(CANVAS_MAX_PX / px);
  return s;
}

/**
 * Canvas size in pixels for a viewport of `vw` × `vh`: each side rounded down, at least 1. The tiny
 * allowance keeps a side that is whole on paper (595 × 2) from losing a pixel to rounding error in
 * the viewport's arithmetic.
 */
function canvasSize(vw, vh) {
  return {
    width: Math.max(1, Math.floor(vw + 1e-6)),
    height: Math.max(1, Math.floor(vh + 1e-6)),
  };
}

/** Scale for rendering a thumbnail of a page `w` units wide. */
function thumbScale(w, dpr) {
  const density = Number.isFinite(dpr) && dpr > 0 ? Math.min(dpr, DPR_MAX) : 1;
  return (THUMB_W * density) / w;
}

/** CSS size of a page's thumbnail (and of its placeholder). */
function thumbBox(w, h) {
  return { width: THUMB_W, height: Math.round((THUMB_W * h) / w) };
}

/**
 * Whether a page element spanning `top`..`bottom` overlaps the view (`viewTop`, `viewH`) extended by
 * one view height above and one below: the pages worth rendering.
 */
function isNearView(top, bottom, viewTop, viewH) {
  return bottom > viewTop - viewH && top < viewTop + 2 * viewH;
}

/**
 * The current page (from 1): the last page whose top edge is at or above the line at 35 % of the
 * view's height. `tops` are the pages' top edges in ascending order, in the same coordinates as
 * `viewTop`. Binary search: called on every scrolled frame of documents of thousands of pages.
 */
function currentPage(tops, viewTop, viewH) {
  const line = viewTop + CURRENT_LINE * viewH;
  let lo = 0;
  let hi = tops.length - 1;
  let found = 0;
  while (lo <= hi) {
    const mid = (lo + hi) >> 1;
    if (tops[mid] <= line) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  return found + 1;
}

/** The page `goto` shows for a requested `n`: rounded, 1 for what is no number or 0, within 1..count. */
function pageNumber(n, count) {
  let p = Math.round(Number(n));
  if (!Number.isFinite(p) || p === 0) p = 1;
  return clampTo(p, 1, Math.max(1, count));
}

/** How far down its page the top of the view is, as a fraction of the page's height. */
function zoomAnchor(pageTop, pageH, viewTop) {
  return pageH > 0 ? (viewTop - pageTop) / pageH : 0;
}

/** The scroll position that puts the top of the view back at fraction `frac` of the same page. */
function anchoredScroll(pageTop, pageH, frac) {
  return pageTop + frac * pageH;
}

export {
  CANVAS_MAX_PX,
  CURRENT_LINE,
  DPR_MAX,
  GOTO_MARGIN,
  RERENDER_DELAY_MS,
  THUMB_W,
  ZFIT_MIN,
  ZMAX,
  ZMIN,
  anchoredScroll,
  canvasSize,
  clampZoom,
  currentPage,
  fitPageZoom,
  fitWidthZoom,
  isNearView,
  pageNumber,
  renderScale,
  thumbBox,
  thumbScale,
  wheelZoom,
  zoomAnchor,
  zoomStep,
};
