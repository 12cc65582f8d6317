// Saving: marks drawn on a page go into the file on disk through the host, and independent tools
// agree with what was on screen; a write the host cannot finish keeps the file and the changes.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { test as base, expect, startHost } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { expectActive, expectToast, withState } from "./support/viewer.mjs";

const test = base;

/** Drags on the first page from (x0, y0) to (x1, y1) in page units, through a few moves. */
async function dragOnPage(page, [x0, y0], [x1, y1], steps = 8) {
  const box = await page.locator("#pages .page").first().boundingBox();
  const z = await withState(page, (S) => S.zoom);
  await page.mouse.move(box.x + x0 * z, box.y + y0 * z);
  await page.mouse.down();
  await page.mouse.move(box.x + x1 * z, box.y + y1 * z, { steps });
  await page.mouse.up();
}

async function clickOnPage(page, [x, y]) {
  const box = await page.locator("#pages .page").first().boundingBox();
  const z = await withState(page, (S) => S.zoom);
  await page.mouse.click(box.x + x * z, box.y + y * z);
}

/** Draws a rectangle, a highlight, a pen stroke and a text box on page 1 with the tools. */
async function drawFour(page) {
  await withState(page, (S) => {
    S.def.rect.fill = "#2050c0";
    S.def.pen.w = 6;
  });
  await page.locator('[data-tool="rect"]').click();
  await dragOnPage(page, [80, 300], [220, 380]);
  await page.locator('[data-tool="hl"]').click();
  await dragOnPage(page, [300, 300], [500, 330]);
  await page.locator('[data-tool="pen"]').click();
  await dragOnPage(page, [80, 500], [400, 560], 20);
  await page.locator('[data-tool="text"]').click();
  await clickOnPage(page, [300, 450]);
  await page.keyboard.type("Bonjour Ondra");
  await page.locator('[data-tool="hand"]').click(); // ends the edit
  return withState(page, (S) => S.annots.map((a) => ({ ...a })));
}

/**
 * The mean colour of the 3 × 3 pixels around each page-unit point of a PNG file showing a page
 * `pageW` units wide, decoded by the browser in a blank page of its own. Also the picture's size.
 */
async function coloursAt(page, file, pageW, points) {
  const blank = await page.context().newPage();
  const out = await blank.evaluate(
    async ({ b64, pageW, points }) => {
      const blob = await (await fetch("data:image/png;base64," + b64)).blob();
      const bmp = await createImageBitmap(blob);
      const c = new OffscreenCanvas(bmp.width, bmp.height);
      const ctx = c.getContext("2d");
      ctx.drawImage(bmp, 0, 0);
      const k = bmp.width / pageW;
      const colours = points.map(([x, y]) => {
        const d = ctx.getImageData(Math.round(x * k) - 1, Math.round(y * k) - 1, 3, 3).data;
        const sum = [0, 0, 0];
        for (let i = 0; i < d.length; i += 4) for (let j = 0; j < 3; j++) sum[j] += d[i + j];
        return sum.map((v) => v / 9);
      });
      return { w: bmp.width, h: bmp.height, colours };
    },
    { b64: fs.readFileSync(file).toString("base64"), pageW, points },
  );
  await blank.close();
  return out;
}

test("a rectangle, a highlight, a stroke and a text box saved with Ctrl+S: qpdf, pdftotext and pdftoppm agree with the screen", async ({ app }, testInfo) => {
  const page = app.page;
  await page.setViewportSize({ width: 1200, height: 1000 });
  const dir = tempDir();
  const file = await writePdf(dir, "marques.pdf", await textPdf({ title: "Marques" }));
  await app.open([file]);
  await expectActive(page, "marques");

  const annots = await drawFour(page);
  expect(annots.map((a) => a.type)).toEqual(["rect", "hl", "pen", "text"]);
  await expect(page).toHaveTitle("Ondra Fel — marques •");
  await page.mouse.click(5, 500); // nothing selected: no outline in the screenshot
  const shot = testInfo.outputPath("screen.png");
  await page.locator("#pages .page").first().screenshot({ path: shot });

  await page.keyboard.press("Control+s");
  await expectToast(page, "Fichier enregistré.");
  await expect(page).toHaveTitle("Ondra Fel — marques");

  const check = spawnSync("qpdf", ["--check", file], { encoding: "utf8" });
  expect(check.status, check.stdout + check.stderr).toBe(0);
  expect(check.stdout + check.stderr).not.toMatch(/WARNING/i);
  expect(execFileSync("pdftotext", [file, "-"], { encoding: "utf8" })).toContain("Bonjour Ondra");

  const pw = await withState(page, (S) => S.pages[0].w);
  const byType = Object.fromEntries(annots.map((a) => [a.type, a]));
  const r = byType.rect;
  const h = byType.hl;
  const pen = byType.pen.pts;
  const names = ["rect", "hl", "pen", "beside the rect"];
  const points = [
    [r.x + r.w / 2, r.y + r.h / 2],
    [h.x + h.w / 2, h.y + h.h / 2],
    pen[Math.floor(pen.length / 2)],
    [r.x - 4, r.y + r.h / 2],
  ];
  const screen = await coloursAt(page, shot, pw, points);
  const png = path.join(dir, "render");
  execFileSync("pdftoppm", ["-png", "-singlefile", "-f", "1", "-l", "1", "-scale-to-x", String(screen.w), "-scale-to-y", String(screen.h), file, png]);
  const paper = await coloursAt(page, png + ".png", pw, points);
  names.forEach((what, i) => {
    const a = screen.colours[i];
    const b = paper.colours[i];
    if (what.startsWith("beside")) expect(Math.min(...a, ...b), `${what}: blank`).toBeGreaterThan(235);
    else expect(Math.min(...a), `${what} shows on screen`).toBeLessThan(235);
    if (what === "hl") {
      // The screen shows the mark at 0.42 over the page, the file multiplies it at 0.85: the same
      // colour, deeper on paper.
      for (const [rr, g, bb] of [a, b]) expect(rr > g && g > bb, `${what}: ${a} / ${b} yellow`).toBe(true);
      expect(b[2]).toBeLessThanOrEqual(a[2]);
      return;
    }
    for (let c = 0; c < 3; c++) expect(Math.abs(a[c] - b[c]), `${what}: screen ${a} vs file ${b}`).toBeLessThan(40);
  });

  // A second Ctrl+S writes again, with no dialog.
  await withState(page, (S) => (S.dirty = true));
  await page.keyboard.press("Control+s");
  await expect(page).toHaveTitle("Ondra Fel — marques");
  expect(spawnSync("qpdf", ["--check", file]).status).toBe(0);
});

test.describe("a host that cannot write", () => {
  test("keeps the file on disk as it was, shows the error and the document stays changed", async ({ page, consoleErrors }) => {
    const host = await startHost({ fileSizeLimit: 3000 });
    try {
      await page.goto(host.url);
      const dir = tempDir();
      const file = await writePdf(dir, "plein.pdf", await textPdf({ title: "Plein" }));
      const before = fs.readFileSync(file);
      expect(before.length).toBeLessThan(3000);
      await host.open([file]);
      await expectActive(page, "plein");
      // A long stroke makes the written file larger than the host may write.
      await withState(page, (S) => {
        const pts = Array.from({ length: 600 }, (_, i) => [50 + (i % 400), 100 + i]);
        S.annots.push({ id: "big", type: "pen", n: 1, pts, color: "#d4380d", w: 2 });
      });
      await page.evaluate(async () => (await import("/history.js")).pushHist());
      await expect(page).toHaveTitle("Ondra Fel — plein •");

      await page.locator("#bSave").click();
      await expect(page.locator("#toast")).toContainText("Le fichier n'a pas pu être écrit : ");
      await expect(page).toHaveTitle("Ondra Fel — plein •");
      expect(fs.readFileSync(file).equals(before)).toBe(true);
      expect(consoleErrors.length).toBeGreaterThan(0); // the failed request and its error
      consoleErrors.length = 0;
    } finally {
      await host.stop();
    }
  });
});
