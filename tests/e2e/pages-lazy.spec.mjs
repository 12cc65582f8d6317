// A document opens from its first page alone: every other page starts at page 1's size and takes
// its own when pdf.js hands its page object over. Pages sized otherwise must end up with their
// size, picture and place; the view must stay on the page the user went to; and a file written
// before the far pages were ever fetched must place its annotations as one written after.
import { PDFDocument, StandardFonts, degrees } from "pdf-lib";
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { LOAD, expectActive, withState } from "./support/viewer.mjs";
import { needs, renderPages } from "../fixtures/writer/tools.mjs";

const A4 = [595, 842];
// Pages whose size differs from page 1's: landscape A3, A6, and an A4 page turned a quarter.
const ODD = { 12: { size: [1191, 842] }, 20: { size: [298, 420] }, 27: { size: A4, rotate: 90 } };
const PAGES = 30;
const shown = (n) => {
  const o = ODD[n] || { size: A4 };
  return o.rotate ? [o.size[1], o.size[0]] : o.size;
};

async function mixedPdf() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let n = 1; n <= PAGES; n++) {
    const o = ODD[n] || { size: A4 };
    const page = doc.addPage(o.size);
    if (o.rotate) page.setRotation(degrees(o.rotate));
    page.drawText(`Page ${n}`, { x: 40, y: o.size[1] - 60, size: 20, font });
  }
  return doc.save();
}

/**
 * Hands the file over and, in the page, runs `fn(S, modules)` at the first frame where its page
 * list exists: the background fetching of the other pages waits for the first page to be painted
 * and two frames more, so it has not started yet.
 */
async function openAndAct(app, file, body, { count = PAGES, name = "tailles" } = {}) {
  const page = app.page;
  const acted = page.evaluate(
    async ({ count, body }) => {
      const { S } = await import("/state.js");
      const mods = { render: await import("/render.js"), build: await import("/build.js") };
      const fn = new Function("S", "mods", `return (${body})(S, mods);`);
      await new Promise((resolve) => {
        const tick = () => {
          if (S.pages.length === count && S.pages[0].el?.isConnected) resolve();
          else requestAnimationFrame(tick);
        };
        tick();
      });
      return fn(S, mods);
    },
    { count, body: body.toString() },
  );
  await app.open([file]);
  const out = await acted;
  await expectActive(page, name);
  return out;
}

/** Per page element: its CSS size, its canvas size and its top edge relative to the view. */
function layout(page) {
  return page.evaluate(() => {
    const top = document.querySelector("#viewer").getBoundingClientRect().top;
    return [...document.querySelectorAll("#pages .page")].map((e) => {
      const r = e.getBoundingClientRect();
      const cv = e.querySelector(".cv");
      return { n: Number(e.dataset.n), w: r.width, h: r.height, cw: cv.width, ch: cv.height, top: r.top - top };
    });
  });
}

const sameShape = (w, h, [pw, ph]) => Math.abs(w / h - pw / ph) < 0.01;

test("pages sized unlike page 1 take their own size and picture, and the page gone to stays in view", async ({ app }) => {
  const file = await writePdf(tempDir(), "tailles.pdf", await mixedPdf());
  // Page 27 is asked for before any page object but the first is known; pages 12 and 20 above it
  // change size afterwards and must not move it.
  const unknown = await openAndAct(app, file, (S, { render }) => {
    render.goto(27);
    return [12, 20].filter((n) => !S.pages[n - 1].vp1);
  });
  expect(unknown, "pages 12 and 20 were not fetched yet when page 27 was asked for").toEqual([12, 20]);
  const page = app.page;
  await expect
    .poll(async () => (await layout(page)).filter((p) => !sameShape(p.w, p.h, shown(p.n))).map((p) => p.n), LOAD)
    .toEqual([]);
  const z = await withState(page, (S) => S.zoom);
  for (const p of await layout(page)) {
    expect(Math.abs(p.w - shown(p.n)[0] * z), `page ${p.n} width`).toBeLessThan(1.5);
  }
  await expect(page.locator("#pgIn")).toHaveValue("27");
  await expect.poll(async () => Math.round((await layout(page))[26].top), LOAD).toBe(12);
  await expect.poll(async () => (await layout(page))[26].cw, LOAD).toBeGreaterThan(0);
  const p27 = (await layout(page))[26];
  expect(sameShape(p27.cw, p27.ch, shown(27)), `canvas ${p27.cw} × ${p27.ch}`).toBe(true);

  // Going to the other odd pages puts each at the top with its own picture.
  for (const n of [12, 20]) {
    await page.locator("#pgIn").fill(String(n));
    await page.locator("#pgIn").press("Enter");
    await expect.poll(async () => Math.round((await layout(page))[n - 1].top), LOAD).toBe(12);
    await expect.poll(async () => (await layout(page))[n - 1].cw, LOAD).toBeGreaterThan(0);
    const p = (await layout(page))[n - 1];
    expect(sameShape(p.cw, p.ch, shown(n)), `page ${n} canvas ${p.cw} × ${p.ch}`).toBe(true);
    await expect(page.locator(`#thumbs .th[data-n="${n}"] canvas.thBox`)).toBeVisible(LOAD);
    const box = await page.locator(`#thumbs .th[data-n="${n}"] canvas.thBox`).boundingBox();
    expect(sameShape(box.width, box.height, shown(n)), `thumbnail ${n}`).toBe(true);
  }
});

test("a file written before the far pages were fetched places their annotations as one written after", async ({ app }) => {
  test.skip(needs("pdftoppm"), "pdftoppm is needed to compare the written pages");
  const file = await writePdf(tempDir(), "tailles.pdf", await mixedPdf());
  const rect = { type: "rect", x: 60, y: 120, w: 300, h: 160, fill: "#ff0000", stroke: "#0000ff", sw: 4 };
  const early = await openAndAct(app, file, async (S, { build }) => {
    const unknown = [12, 20, 27].filter((n) => !S.pages[n - 1].vp1);
    S.annots.push(...[12, 20, 27].map((n) => ({ id: "far" + n, n, type: "rect", x: 60, y: 120, w: 300, h: 160, fill: "#ff0000", stroke: "#0000ff", sw: 4 })));
    const out = await build.buildPdf();
    return { unknown, skipped: out.skipped, bytes: Array.from(out.bytes) };
  });
  expect(early.unknown, "the annotated pages were not fetched when the file was written").toEqual([12, 20, 27]);
  expect(early.skipped).toEqual([]);
  const page = app.page;
  await expect.poll(() => withState(page, (S) => S.pages.every((pg) => pg.vp1)), LOAD).toBe(true);
  const late = await page.evaluate(async () => Array.from((await (await import("/build.js")).buildPdf()).bytes));

  const before = renderPages(await mixedPdf(), 36);
  const a = renderPages(Uint8Array.from(early.bytes), 36);
  const b = renderPages(Uint8Array.from(late), 36);
  for (const n of [12, 20, 27]) {
    const [pa, pb, p0] = [a[n - 1], b[n - 1], before[n - 1]];
    expect([pa.w, pa.h], `page ${n} size`).toEqual([pb.w, pb.h]);
    expect(Buffer.compare(pa.px, pb.px), `page ${n} drawn alike`).toBe(0);
    expect(Buffer.compare(pa.px, p0.px), `page ${n} has the rectangle`).not.toBe(0);
    // The red fill sits where the record says, in page units from the top-left of the shown page.
    const at = (x, y) => {
      const i = 3 * (Math.round(y * pa.scale) * pa.w + Math.round(x * pa.scale));
      return [pa.px[i], pa.px[i + 1], pa.px[i + 2]];
    };
    expect(at(rect.x + rect.w / 2, rect.y + rect.h / 2), `page ${n} centre of the rectangle`).toEqual([255, 0, 0]);
  }
});

test("pages passed by while their page objects are on the way are not drawn once they are far", async ({ app }) => {
  const file = await writePdf(tempDir(), "saut.pdf", await textPdf({ pages: 80, size: A4 }));
  // Jumps from far page to far page, a frame apart, before the background fetching has begun:
  // each jump leaves pages behind whose render still waits for its page object.
  await openAndAct(
    app,
    file,
    async (_S, { render }) => {
      for (const n of [10, 25, 40, 55, 70]) {
        render.goto(n);
        await new Promise((r) => requestAnimationFrame(r));
      }
    },
    { count: 80, name: "saut" },
  );
  const page = app.page;
  await expect(page.locator("#pgIn")).toHaveValue("70");
  await expect.poll(async () => (await layout(page))[69].cw, LOAD).toBeGreaterThan(0);
  // Let every render in flight end, then nothing far from the view may hold a picture.
  await page.evaluate(() => new Promise((r) => setTimeout(r, 1500)));
  const viewH = await page.locator("#viewer").evaluate((v) => v.clientHeight);
  const drawnFar = (await layout(page)).filter((p) => p.cw > 0 && (p.top + p.h < -viewH || p.top > 2 * viewH)).map((p) => p.n);
  expect(drawnFar).toEqual([]);
});
