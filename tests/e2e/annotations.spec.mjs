// The annotation layer in the real page: every record type drawn, undone and redone; selection,
// arrow-key nudges, moving with its clamp, deleting and duplicating.
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { expectActive, withState } from "./support/viewer.mjs";

async function openDoc(app, name = "notes") {
  const file = await writePdf(tempDir(), `${name}.pdf`, await textPdf({ title: name }));
  await app.open([file]);
  await expectActive(app.page, name);
}

async function pageXY(page, x, y) {
  const box = await page.locator("#pages .page").first().boundingBox();
  const z = await withState(page, (S) => S.zoom);
  return [box.x + x * z, box.y + y * z];
}

const RECORDS = [
  { type: "rect", x: 40, y: 60, w: 80, h: 40, fill: "#2050c0", stroke: "#1a2230", sw: 1.5 },
  { type: "hl", x: 150, y: 60, w: 100, h: 14, color: "#ffe45c", mode: "hl" },
  { type: "hl", x: 150, y: 90, w: 100, h: 14, color: "#d4380d", mode: "st" },
  { type: "pen", pts: [[40, 200], [90, 240], [140, 210]], color: "#d4380d", w: 2 },
  { type: "text", x: 40, y: 300, size: 14, kind: "helv", bold: false, italic: false, color: "#000000", text: "Nouveau" },
  { type: "edit", x: 40, y: 350, size: 12, kind: "times", bold: true, italic: false, color: "#000000", text: "Total", cx: 38, cy: 348, cw: 60, ch: 16, bg: "#ffffff", orig: "Totl", gy: 360, fname: "", okind: "times", obold: true, oitalic: false, osize: 12, ocolor: "#000000" },
  { type: "image", x: 300, y: 300, w: 60, h: 30, img: "k1" },
  { type: "link", x: 300, y: 400, w: 80, h: 14, url: "https://example.org" },
  { type: "note", x: 400, y: 450, text: "Vu", author: "", date: "2024-01-01T00:00:00Z" },
  { type: "nolink", x: 0, y: 0, w: 10, h: 10 },
];

test("every record type: drawn with its elements, each step undone and redone", async ({ app }) => {
  const page = app.page;
  await openDoc(app);
  // One step per record, as their tools record them.
  await page.evaluate(async (records) => {
    const { S } = await import("/state.js");
    const { pushHist } = await import("/history.js");
    const { renderOne } = await import("/annots.js");
    records.forEach((r, i) => {
      const a = { id: "r" + i, n: 1, ...r };
      S.annots.push(a);
      renderOne(a);
      pushHist();
    });
  }, RECORDS);
  const al = page.locator("#pages .page").first().locator(".al");
  const counts = async () =>
    page.evaluate(() => {
      const al = document.querySelector("#pages .page .al");
      return ["a-rect", "a-hl", "a-pen", "a-text", "a-edit", "a-cover", "a-img", "a-link", "a-note"].map((c) => al.getElementsByClassName(c).length);
    });
  const all = [1, 2, 1, 1, 1, 1, 1, 1, 1];
  expect(await counts()).toEqual(all);
  await expect(al.locator(".a-text")).toHaveText("Nouveau");
  await expect(al.locator(".a-note")).toHaveAttribute("title", "Vu");
  await expect(page).toHaveTitle("Ondra Fel — notes •");

  const seen = [];
  for (let i = 0; i < RECORDS.length; i++) {
    await page.locator("#bUndo").click();
    seen.push(await withState(page, (S) => S.annots.length));
  }
  expect(seen).toEqual([9, 8, 7, 6, 5, 4, 3, 2, 1, 0]);
  expect(await counts()).toEqual([0, 0, 0, 0, 0, 0, 0, 0, 0]);
  await expect(page.locator("#bUndo")).toBeDisabled();
  for (let i = 0; i < RECORDS.length; i++) await page.locator("#bRedo").click();
  expect(await counts()).toEqual(all);
  expect(await withState(page, (S) => S.annots.map((a) => a.type))).toEqual(RECORDS.map((r) => r.type));
});

test("a drawn rectangle is selected; arrows nudge it (Shift by 10), undo steps back; Delete and Ctrl+D", async ({ app }) => {
  const page = app.page;
  await openDoc(app);
  await page.locator('[data-tool="rect"]').click();
  let [x, y] = await pageXY(page, 100, 100);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(...(await pageXY(page, 200, 160)), { steps: 5 });
  await page.mouse.up();
  const box = () => withState(page, (S) => S.annots.map((a) => [a.type, Math.round(a.x), Math.round(a.y)]));
  expect(await box()).toEqual([["rect", 100, 100]]);
  await expect(page.locator(".al .a-rect.sel .hd")).toHaveCount(4);

  await page.keyboard.press("ArrowRight");
  await page.keyboard.press("Shift+ArrowDown");
  expect(await box()).toEqual([["rect", 101, 110]]);
  await page.locator("#bUndo").click();
  expect(await box()).toEqual([["rect", 101, 100]]);

  // A rectangle too small to keep leaves nothing and no step.
  const steps = await withState(page, (S) => S.hist.length);
  [x, y] = await pageXY(page, 300, 300);
  await page.mouse.move(x, y);
  await page.mouse.down();
  await page.mouse.move(...(await pageXY(page, 302, 330)));
  await page.mouse.up();
  expect(await withState(page, (S) => [S.annots.length, S.hist.length])).toEqual([1, steps]);

  // Dragged far off the page, 10 units stay on it.
  await page.locator('[data-tool="hand"]').click();
  await page.locator(".al .a-rect").click();
  const start = await pageXY(page, 150, 120);
  await page.mouse.move(...start);
  await page.mouse.down();
  await page.mouse.move(start[0] - 2000, start[1], { steps: 4 });
  await page.mouse.up();
  const [r] = await withState(page, (S) => S.annots);
  expect(r.x + r.w).toBeCloseTo(10, 5);

  await page.keyboard.press("Control+d");
  expect(await box()).toHaveLength(2);
  await page.keyboard.press("Delete");
  expect(await box()).toHaveLength(1);
  await page.locator("#bUndo").click();
  expect(await box()).toHaveLength(2);
});

test("the pen: a click leaves a dot and one step; a text box typed in, emptied text boxes vanish", async ({ app }) => {
  const page = app.page;
  await openDoc(app);
  await page.locator('[data-tool="pen"]').click();
  await page.mouse.click(...(await pageXY(page, 200, 200)));
  expect(await withState(page, (S) => [S.annots.map((a) => a.pts.length), S.hist.length])).toEqual([[1], 2]);
  await expect(page.locator(".al .a-pen path.ink")).toHaveAttribute("d", /l0\.01 0$/);

  await page.locator('[data-tool="text"]').click();
  await page.mouse.click(...(await pageXY(page, 100, 400)));
  await page.keyboard.press("Escape"); // nothing typed: the box goes, with no step
  expect(await withState(page, (S) => [S.annots.length, S.hist.length])).toEqual([1, 2]);
  await page.mouse.click(...(await pageXY(page, 100, 400)));
  await page.keyboard.type("Deux\nlignes");
  await page.keyboard.press("Escape");
  expect(await withState(page, (S) => [S.annots[1].text, S.hist.length])).toEqual(["Deux\nlignes", 3]);
});
