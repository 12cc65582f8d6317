// Zoom steps and limits, fits, render sharpness and its cap, the current page, goto and the zoom
// anchor. Canvas sizes are also checked against the viewports pdf.js itself computes.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { PDFDocument } from "pdf-lib";
import {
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
} from "../../web/viewmath.js";
import { openPdf } from "../fixtures/text/pdfjs-node.mjs";

// The zoom steps of the tool bar and keys.
const ZSTEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4];

const close = (a, b, eps = 1e-9) => assert.ok(Math.abs(a - b) <= eps, `${a} ≠ ${b}`);

describe("zoom", () => {
  test("steps up and down, within the manual limits", () => {
    const cases = [
      // [from, dir, expected]
      [1, -1, 0.9],
      [1, +1, 1.1],
      [0.52, -1, 0.5], // 0.5 is more than 2 % below
      [0.505, -1, 0.5], // nothing below 0.5 within the limits
      [0.3, -1, 0.5], // a fit below the manual floor steps down to the floor
      [0.1, +1, 0.5], // up from a tiny fit: 25 % is the next step, the floor lifts it to 50 %
      [3.9, +1, 4],
      [4, +1, 4],
      [4, -1, 3],
      [1.01, +1, 1.1], // within 2 % of a step: that step is skipped
      [0.99, -1, 0.9],
      [1.24, +1, 1.5],
      [2.2, -1, 2],
    ];
    for (const [from, dir, want] of cases) assert.equal(zoomStep(from, dir, ZSTEPS), want, `${from} ${dir}`);
  });

  test("three steps up from 100 % land on 150 %", () => {
    let z = 1;
    for (let i = 0; i < 3; i++) z = zoomStep(z, 1, ZSTEPS);
    assert.equal(z, 1.5);
  });

  test("limits: 50 %–400 % by hand, down to 5 % for fits", () => {
    assert.equal(clampZoom(0.2), 0.5);
    assert.equal(clampZoom(0.2, true), 0.2);
    assert.equal(clampZoom(0.01, true), 0.05);
    assert.equal(clampZoom(9, true), 4);
    assert.equal(clampZoom(NaN), 1);
  });

  test("the wheel multiplies by e^(−0.0022·Δ), within the manual limits", () => {
    close(wheelZoom(1, -100), Math.exp(0.22));
    close(wheelZoom(2, 100), 2 * Math.exp(-0.22));
    assert.equal(wheelZoom(3.9, -1000), 4);
    assert.equal(wheelZoom(0.6, 1000), 0.5);
  });
});

describe("fits", () => {
  test("width fit: inner width less the gutter, over the page width, capped", () => {
    const cases = [
      // [pageW, areaW, windowW, cap, expected]
      [595, 631, 1380, undefined, 1], // 36 px gutter on a wide window
      [595, 613, 700, undefined, 1], // 18 px at 700 px and below
      [595, 2000, 1380, 1.5, 1.5], // the cap used at load
      [595, 10000, 12000, undefined, 4],
      [2384, 100, 1380, undefined, 0.05], // never below 5 %
    ];
    for (const [pw, aw, ww, cap, want] of cases) close(fitWidthZoom(pw, aw, ww, cap), want);
  });

  test("page fit: the smaller of the width fit and the height fit, down to 5 %", () => {
    close(fitPageZoom(595, 842, 1236, 872, 1380), 1); // height decides: (872 − 30) / 842
    close(fitPageZoom(842, 595, 878, 2000, 1380), 1); // width decides
    close(fitPageZoom(2384, 3370, 1000, 200, 1380), 170 / 3370); // below the manual floor
  });
});

describe("render scale", () => {
  test("zoom × density, density at most 2, at most 16 M pixels a page", () => {
    const cases = [
      // [w, h, zoom, dpr, expected scale]
      [595, 842, 1, 2, 2],
      [595, 842, 1, 3, 2],
      [595, 842, 1.5, 1.5, 2.25],
      [595, 842, 1, 0, 1], // no density reported: 1
      [612, 792, 4, 1, 4], // 7.8 M pixels: under the cap
    ];
    for (const [w, h, z, d, want] of cases) close(renderScale(w, h, z, d), want);
  });

  test("an A0 page at 400 % stays at or under 16 M pixels, and near it", () => {
    const [w, h] = [2383.94, 3370.39];
    for (const dpr of [1, 2]) {
      const s = renderScale(w, h, 4, dpr);
      const c = canvasSize(w * s, h * s);
      assert.ok(c.width * c.height <= 16e6, `${c.width}×${c.height}`);
      assert.ok(c.width * c.height > 15.99e6);
      close(c.width / c.height, w / h, 1e-3); // the shape is kept
    }
  });

  test("canvas sizes from pdf.js's own viewports", async () => {
    const doc = await PDFDocument.create();
    doc.addPage([595, 842]);
    doc.addPage([595.28, 841.89]);
    doc.addPage([2383.94, 3370.39]);
    const pdf = await openPdf(await doc.save());
    try {
      const sizeAt = async (n, zoom, dpr) => {
        const p = await pdf.doc.getPage(n);
        const base = p.getViewport({ scale: 1 });
        const vp = p.getViewport({ scale: renderScale(base.width, base.height, zoom, dpr) });
        return canvasSize(vp.width, vp.height);
      };
      // A4 as most writers give it (595 × 842 points) at 100 % on a density-2 screen.
      assert.deepEqual(await sizeAt(1, 1, 2), { width: 1190, height: 1684 });
      // The exact A4 box (210 × 297 mm) rounds down to one pixel less in height.
      assert.deepEqual(await sizeAt(2, 1, 2), { width: 1190, height: 1683 });
      const a0 = await sizeAt(3, 4, 2);
      assert.ok(a0.width * a0.height <= 16e6);
    } finally {
      await pdf.close();
    }
  });

  test("canvas sides are rounded down, at least 1", () => {
    assert.deepEqual(canvasSize(100.9, 0.4), { width: 100, height: 1 });
    assert.deepEqual(canvasSize(1189.9999999999, 10), { width: 1190, height: 10 });
  });

  test("thumbnails: 118 px wide, rendered at the density up to 2", () => {
    assert.deepEqual(thumbBox(595, 842), { width: 118, height: 167 });
    assert.deepEqual(thumbBox(842, 595), { width: 118, height: 83 });
    close(thumbScale(595, 2), 236 / 595);
    close(thumbScale(595, 3), 236 / 595);
    close(thumbScale(590, 1), 0.2);
  });
});

describe("navigation", () => {
  // Ten pages of 842 px, 14 px apart, below 18 px of padding.
  const tops = Array.from({ length: 10 }, (_, i) => 18 + i * (842 + 14));

  test("the current page is the last one starting at or above 35 % of the view", () => {
    const viewH = 900;
    const line = 0.35 * viewH;
    const cases = [
      // [scrollTop, expected]
      [0, 1],
      [tops[6] - line, 7], // the line exactly on page 7's top edge
      [tops[6] - line - 1, 6],
      [tops[6] - 200, 7], // page 6 still fills the top of the view: 7 is current
      [tops[9] + 5000, 10], // below the last page
      [-500, 1], // above the first page
    ];
    for (const [top, want] of cases) assert.equal(currentPage(tops, top, viewH), want, `scroll ${top}`);
  });

  test("the current page of a 5,000-page document", () => {
    const many = Array.from({ length: 5000 }, (_, i) => i * 100);
    assert.equal(currentPage(many, 123456, 100), 1235);
    assert.equal(currentPage([], 0, 100), 1);
  });

  test("pages near the view: one view height above and below", () => {
    const cases = [
      // [top, bottom, expected] with the view at 1000..1500
      [1200, 1300, true],
      [400, 600, true], // within the height above
      [400, 500, false], // ends where the extended range starts
      [1900, 2100, true],
      [2000, 2100, false],
      [0, 5000, true], // a page taller than the range
    ];
    for (const [t, b, want] of cases) assert.equal(isNearView(t, b, 1000, 500), want, `${t}..${b}`);
  });

  test("goto: rounded, what is no number or 0 counts as 1, within the document", () => {
    const cases = [
      [3, 3],
      [2.6, 3],
      ["7", 7],
      [0, 1],
      ["abc", 1],
      ["", 1],
      [-4, 1],
      [999, 10],
      [Infinity, 1],
    ];
    for (const [n, want] of cases) assert.equal(pageNumber(n, 10), want, `${n}`);
  });

  test("the zoom anchor keeps the same spot of the same page at the top of the view", () => {
    // At 100 % the view's top is 300 px into page 3 (842 px high); at 200 % it becomes 600 px.
    const frac = zoomAnchor(tops[2], 842, tops[2] + 300);
    const newTop = 18 + 2 * (2 * 842 + 14);
    close(anchoredScroll(newTop, 2 * 842, frac), newTop + 600);
    assert.equal(zoomAnchor(100, 0, 50), 0);
  });
});
