// The page view in the real page: lazy rendering and release, sharp pictures at every zoom within
// the pixel cap, the current page while scrolling, text selection over the picture, thumbnails.
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { LOAD, expectActive, withState } from "./support/viewer.mjs";

const A4 = [595, 842]; // whole numbers: the exact A4 box loses a pixel to rounding at 2×
const A0 = [2384, 3370];

async function openPdf(app, name, opts) {
  const file = await writePdf(tempDir(), `${name}.pdf`, await textPdf(opts));
  await app.open([file]);
  await expectActive(app.page, name);
  return app.page;
}

/** Canvas sizes of the page elements, by page number. */
function canvases(page) {
  return page.$$eval("#pages .page", (els) =>
    els.map((e) => ({ n: Number(e.dataset.n), w: e.querySelector(".cv").width, h: e.querySelector(".cv").height })),
  );
}

async function setZoom(page, z) {
  await page.evaluate(async (z) => (await import("/render.js")).setZoom(z, true, true), z);
}

/** Waits until page `n`'s canvas satisfies `ok({w, h})`, and answers its size. */
async function canvasOf(page, n, ok) {
  let got = null;
  await expect
    .poll(async () => {
      got = (await canvases(page)).find((c) => c.n === n);
      return got && ok(got) ? "ok" : JSON.stringify(got);
    }, LOAD)
    .toBe("ok");
  return got;
}

test("a 40-page document renders only the pages near the view, and scrolling moves the current page", async ({ app }) => {
  const page = await openPdf(app, "quarante", { pages: 40, size: A4 });
  await canvasOf(page, 1, (c) => c.w > 0);
  const viewH = await page.locator("#viewer").evaluate((v) => v.clientHeight);
  const near = async () => (await canvases(page)).filter((c) => c.w > 0).map((c) => c.n);
  const first = await near();
  expect(first[0]).toBe(1);
  expect(first.length).toBeLessThan(6);

  await page.locator("#viewer").evaluate((v) => (v.scrollTop = v.scrollHeight / 2));
  await expect.poll(async () => Number(await page.locator("#pgIn").inputValue()), LOAD).toBeGreaterThan(15);
  const cur = Number(await page.locator("#pgIn").inputValue());
  await expect.poll(async () => (await near()).includes(cur), LOAD).toBe(true);
  await expect.poll(async () => (await near()).includes(1), LOAD).toBe(false);
  // Everything drawn lies within one view height of the view.
  const far = await page.evaluate((viewH) => {
    const v = document.querySelector("#viewer").getBoundingClientRect();
    return [...document.querySelectorAll("#pages .page")]
      .filter((e) => e.querySelector(".cv").width > 0)
      .map((e) => e.getBoundingClientRect())
      .filter((r) => r.bottom < v.top - viewH || r.top > v.bottom + viewH).length;
  }, viewH);
  expect(far).toBe(0);
  expect(await withState(page, (S) => S.cur)).toBe(cur);
});

test.describe("on a screen of density 2", () => {
  test.use({ deviceScaleFactor: 2 });

  test("an A4 page at 100 % gets a 1190 × 1684 canvas, and its text is crisp at 100 % and 300 %", async ({ app }, info) => {
    const page = await openPdf(app, "a4", { pages: 2, size: A4, lines: 12 });
    await setZoom(page, 1);
    const c = await canvasOf(page, 1, (c) => c.w === 1190);
    expect(c).toEqual({ n: 1, w: 1190, h: 1684 });
    const first = page.locator('#pages .page[data-n="1"]');
    await page.screenshot({ path: info.outputPath("page-100.png") });
    await setZoom(page, 3);
    // 595 × 842 at 6 pixels a unit would be 18 million pixels: the cap holds it at 16 million.
    const big = await canvasOf(page, 1, (c) => c.w > 2 * 1190);
    expect(big.w * big.h).toBeLessThanOrEqual(16e6);
    await first.evaluate((e) => e.scrollIntoView());
    await page.screenshot({ path: info.outputPath("page-300.png") });
  });
});

test("an A0 poster at 400 % grows on screen but its canvas stays within 16 million pixels", async ({ app }) => {
  const page = await openPdf(app, "affiche", { pages: 1, size: A0 });
  await setZoom(page, 1);
  const at1 = await canvasOf(page, 1, (c) => c.w > 0 && c.w === 2384);
  await setZoom(page, 4);
  const at4 = await canvasOf(page, 1, (c) => c.w !== at1.w && c.w > 0);
  expect(at4.w * at4.h).toBeLessThanOrEqual(16e6);
  expect(at4.w * at4.h).toBeGreaterThan(15.9e6);
  const box = await page.locator('#pages .page[data-n="1"]').boundingBox();
  expect(Math.round(box.width)).toBe(2384 * 4);
});

test("drag-selecting a line with the selection tool selects its text", async ({ app }) => {
  const page = await openPdf(app, "lignes", { pages: 1, size: A4, lines: 4 });
  await setZoom(page, 1);
  await page.locator('#tools [data-tool="sel"]').click();
  const span = page.locator('#pages .page[data-n="1"] .tl span', { hasText: "Ligne 2 de la page 1" });
  await expect(span).toHaveCount(1, LOAD);
  const r = await span.boundingBox();
  await page.mouse.move(r.x + 1, r.y + r.height / 2);
  await page.mouse.down();
  await page.mouse.move(r.x + r.width / 2, r.y + r.height / 2, { steps: 5 });
  await page.mouse.move(r.x + r.width - 1, r.y + r.height / 2, { steps: 5 });
  await page.mouse.up();
  const sel = await page.evaluate(() => String(window.getSelection()));
  expect(sel.trim()).toMatch(/^Ligne 2 de la page 1 : texte de démonstration\.?$/);
});

test("thumbnails: a click goes to the page, Shift and Ctrl clicks select", async ({ app }) => {
  const page = await openPdf(app, "miniatures", { pages: 8, size: A4 });
  const th = (n) => page.locator(`#thumbs .th[data-n="${n}"]`);
  await expect(th(1).locator("canvas.thBox")).toHaveCount(1, LOAD);
  await th(5).click();
  await expect(page.locator("#pgIn")).toHaveValue("5");
  await expect(th(5)).toHaveClass(/\bcur\b/);
  const top = await page.evaluate(() => {
    const v = document.querySelector("#viewer").getBoundingClientRect();
    return document.querySelector('#pages .page[data-n="5"]').getBoundingClientRect().top - v.top;
  });
  expect(Math.abs(top - 12)).toBeLessThanOrEqual(1);

  await th(2).click();
  await th(5).click({ modifiers: ["Shift"] });
  expect(await page.evaluate(async () => (await import("/render.js")).selIdx())).toEqual([1, 2, 3, 4]);
  await th(3).click({ modifiers: ["Control"] });
  expect(await page.evaluate(async () => (await import("/render.js")).selIdx())).toEqual([1, 3, 4]);
  await th(7).click();
  await th(7).click({ modifiers: ["Control"] });
  expect(await page.evaluate(async () => (await import("/render.js")).selIdx())).toEqual([6]);
  await expect(page.locator("#thumbs .th.sel")).toHaveCount(1);
});
