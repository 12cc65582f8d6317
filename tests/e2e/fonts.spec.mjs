// Fonts: the free look-alike of a PDF font, fonts written into the file as subsets, fonts imported
// by the user and kept by the host, the computer's fonts, and a parser that cannot be loaded.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { PDFDocument, PDFName, StandardFonts } from "pdf-lib";
import fontkit from "@pdf-lib/fontkit";
import { test, expect, startHost } from "./support/host.mjs";
import { evenGlyphs } from "../../web/fontpad.js";
import { tempDir, writePdf } from "./support/pdfs.mjs";
import { LOAD, expectActive, expectToast, withState } from "./support/viewer.mjs";

const CONDENSED = "/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed.ttf";

/** One page of text set in Helvetica, with the font renamed `baseFont` as a producer would name it. */
async function namedFontPdf(baseFont, line) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  const page = doc.addPage([595.28, 841.89]);
  page.drawText(line, { x: 60, y: 760, size: 18, font });
  await font.embed(); // pdf-lib writes the font dictionary only now
  doc.context.lookup(font.ref).set(PDFName.of("BaseFont"), PDFName.of(baseFont));
  return doc.save();
}

/** Runs `fn(mods, arg)` in the page with its font, state and annotation modules. */
function withFonts(page, fn, arg) {
  return page.evaluate(
    async ({ body, arg }) => {
      const mods = {
        S: (await import("/state.js")).S,
        fonts: await import("/fonts.js"),
        keys: await import("/fontkeys.js"),
        match: await import("/fontmatch.js"),
        annots: await import("/annots.js"),
        sync: await import("/sync.js"),
      };
      return new Function("m", "arg", `return (${body})(m, arg);`)(mods, arg);
    },
    { body: fn.toString(), arg },
  );
}

/**
 * The lowest row holding ink (a dark or coloured pixel) in each band of rows of a PNG, for each
 * column range: `[[bottom of range 1, bottom of range 2, …] per band]`, in the picture's pixels.
 */
async function inkBottoms(page, file, bands, ranges) {
  const blank = await page.context().newPage();
  const out = await blank.evaluate(
    async ({ b64, bands, ranges }) => {
      const bmp = await createImageBitmap(await (await fetch("data:image/png;base64," + b64)).blob());
      const c = new OffscreenCanvas(bmp.width, bmp.height);
      const ctx = c.getContext("2d");
      ctx.drawImage(bmp, 0, 0);
      const px = ctx.getImageData(0, 0, bmp.width, bmp.height).data;
      return bands.map(([y0, y1]) =>
        ranges.map(([x0, x1]) => {
          for (let y = Math.min(bmp.height - 1, Math.round(y1)); y >= Math.round(y0); y--) {
            for (let x = Math.round(x0); x < Math.round(x1); x++) if (px[(y * bmp.width + x) * 4 + 1] < 140) return y;
          }
          return -1;
        }),
      );
    },
    { b64: fs.readFileSync(file).toString("base64"), bands, ranges },
  );
  await blank.close();
  return out;
}

async function openFontsDialog(page) {
  await page.locator("#bFonts").click();
  await expect(page.locator("#modal4")).toBeVisible();
}

async function importFiles(page, files) {
  const chooser = page.waitForEvent("filechooser");
  await page.locator("#fnAdd").click();
  await (await chooser).setFiles(files);
}

test("a PDF font named Calibri-Light takes Carlito once it has loaded, its baseline unchanged, and the chip says so", async ({ app }) => {
  const { page } = app;
  // Hold the Carlito files until the edit below exists, as on a slow first load.
  let release;
  const held = new Promise((r) => (release = r));
  await page.route("**/fonts/Carlito-*.ttf", async (route) => {
    await held;
    await route.continue();
  });
  const dir = tempDir();
  const file = await writePdf(dir, "calibri.pdf", await namedFontPdf("Calibri-Light", "Texte en Calibri Light"));
  await app.open([file]);
  await expectActive(page, "calibri");
  await expect.poll(() => withState(page, (S) => S.pages[0].groups?.[0]?.fname || ""), LOAD).toBe("Calibri-Light");

  // An edit of that line as the text editor makes it: still in a standard font while Carlito loads.
  const before = await withFonts(page, (m) => {
    const g = m.S.pages[0].groups[0];
    const kind = m.match.matchKind({ name: g.fname, kind: g.kind }, m.S.fonts);
    const size = Math.round(g.size * 100) / 100;
    const a = {
      id: "e1", type: "edit", n: 1, x: g.x, y: g.y - m.keys.baseOff(kind, false, false) * size, size, kind,
      bold: false, italic: false, color: "#000000", text: "Texte réécrit", orig: g.str, gy: g.y, fname: g.fname,
      cx: g.x - 1.5, cy: g.y - size, cw: g.w + 3, ch: size * 1.25, bg: "#ffffff",
      okind: kind, obold: false, oitalic: false, osize: size, ocolor: "#000000",
    };
    m.S.annots.push(a);
    m.annots.renderAllAnnots();
    return { kind, baseline: a.y + m.keys.baseOff(kind, false, false) * size, hi: m.S.hi };
  });
  expect(before.kind).toBe("helv");

  release();
  await expect.poll(() => withState(page, (S) => S.annots[0].kind), LOAD).toBe("u:Carlito");
  const after = await withFonts(page, (m) => {
    const a = m.S.annots[0];
    const chip = m.fonts.fontChip(a);
    return {
      baseline: a.y + m.keys.baseOff(a.kind, a.bold, a.italic) * a.size,
      hi: m.S.hi,
      family: getComputedStyle(document.querySelector('[data-id="e1"]')).fontFamily,
      chip: chip.textContent,
      title: chip.title,
      classes: chip.className,
    };
  });
  expect(after.baseline).toBeCloseTo(before.baseline, 6);
  expect(after.hi).toBe(before.hi + 1);
  expect(after.family).toMatch(/^ufam-carlito,/);
  expect(after.chip).toBe("Calibri → Carlito");
  // Debian's font configuration answers "Calibri" with a look-alike, so the probe may call it installed.
  expect(after.title.startsWith(
    "Police d'origine : Calibri. Remplacée par Carlito (police libre intégrée à l'appli, incorporée au PDF modifié).",
  )).toBe(true);
  expect(after.classes).toBe("btn chip");
});

test("a text in Carlito is written as one embedded Carlito subset", async ({ app }) => {
  const { page } = app;
  const dir = tempDir();
  const file = await writePdf(dir, "carlito.pdf", await namedFontPdf("Helvetica", "Une ligne ordinaire"));
  await app.open([file]);
  await expectActive(page, "carlito");
  await withFonts(page, (m) => {
    m.S.annots.push(
      { id: "t1", type: "text", n: 1, x: 60, y: 200, size: 16, kind: "u:Carlito", bold: false, italic: false, color: "#1a2230", text: "Écrit en Carlito" },
      { id: "t2", type: "text", n: 1, x: 60, y: 240, size: 16, kind: "u:Carlito", bold: false, italic: false, color: "#1a2230", text: "Deux lignes, une police" },
    );
    m.S.dirty = true;
    m.annots.renderAllAnnots();
    m.sync.syncUi();
  });
  await page.keyboard.press("Control+s");
  await expectToast(page, "Fichier enregistré.");

  const listed = execFileSync("pdffonts", [file], { encoding: "utf8" }).split("\n").slice(2).filter(Boolean);
  const carlito = listed.filter((l) => /^[A-Z]{6}\+Carlito\s/.test(l));
  expect(carlito, listed.join("\n")).toHaveLength(1);
  // name, type, encoding, emb, sub, uni, object, id
  const cols = carlito[0].trim().split(/\s+/);
  expect(cols.slice(-5, -2)).toEqual(["yes", "yes", "yes"]);
  const text = execFileSync("pdftotext", [file, "-"], { encoding: "utf8" });
  expect(text).toContain("Écrit en Carlito");
  expect(text).toContain("Deux lignes, une police");
});

test("an imported font is listed, kept by the host across a restart, and removed with its file", async ({ page, consoleErrors }) => {
  const data = path.join(tempDir(), "data");
  let host = await startHost({ env: { ONDRAFEL_DATA: data } });
  try {
    await page.goto(host.url);
    await openFontsDialog(page);
    await expect(page.locator("#fnList")).toContainText("Aucune police ajoutée.");
    await expect(page.locator("#fnWhere")).toHaveText(`Enregistrées dans : ${path.join(data, "fonts")}`);
    await importFiles(page, [CONDENSED]);
    await expectToast(page, "1 police ajoutée (conservée au redémarrage).");
    await expect(page.locator("#fnList .frow")).toHaveText(["DejaVu Sans Condensed 1 style"]);
    expect(fs.readdirSync(path.join(data, "fonts"))).toEqual(["DejaVuSansCondensed.ttf"]);

    // The same file again is the same PostScript name: nothing new.
    await importFiles(page, [CONDENSED]);
    await expectToast(page, "Aucune police valide trouvée (formats acceptés : .ttf et .otf).");

    await host.stop();
    host = await startHost({ env: { ONDRAFEL_DATA: data } });
    await page.goto(host.url);
    await expect
      .poll(() => withFonts(page, (m) => m.S.fonts.map((e) => [e.family, e.file, e.bundled])), LOAD)
      .toEqual([["DejaVu Sans Condensed", "DejaVuSansCondensed.ttf", false]]);
    await openFontsDialog(page);
    await expect(page.locator("#fnList .frow")).toHaveText(["DejaVu Sans Condensed 1 style"]);
    await page.locator('#fnList .frow button[title="Retirer"]').click();
    await expect(page.locator("#fnList")).toContainText("Aucune police ajoutée.");
    await expect.poll(() => fs.readdirSync(path.join(data, "fonts"))).toEqual([]);
  } finally {
    await host.stop();
    fs.rmSync(path.dirname(data), { recursive: true, force: true });
  }
  expect(consoleErrors).toEqual([]);
});

test("removing a family sets this tab's texts in Helvetica on the same baseline, as one undo step", async ({ app }) => {
  const { page } = app;
  const dir = tempDir();
  const file = await writePdf(dir, "retrait.pdf", await namedFontPdf("Helvetica", "Ligne"));
  await app.open([file]);
  await expectActive(page, "retrait");
  const out = await withFonts(
    page,
    async (m, bytes) => {
      await m.fonts.loadFontkit();
      const ent = m.fonts.registerFontBytes(Uint8Array.from(bytes), "DejaVuSansCondensed.ttf");
      await ent.ready;
      m.fonts.afterFontsChanged();
      const kind = "u:DejaVu Sans Condensed";
      const a = { id: "t1", type: "text", n: 1, x: 60, y: 200, size: 20, kind, bold: false, italic: false, color: "#000000", text: "Texte" };
      m.S.annots.push(a);
      const baseline = a.y + m.keys.baseOff(kind, false, false) * a.size;
      const hi = m.S.hi;
      await m.fonts.removeFamily("DejaVu Sans Condensed");
      return {
        kind: a.kind,
        moved: a.y + m.keys.baseOff("helv", false, false) * a.size - baseline,
        steps: m.S.hi - hi,
        left: m.S.fonts.length,
      };
    },
    [...fs.readFileSync(CONDENSED)],
  );
  expect(out).toEqual({ kind: "helv", moved: expect.closeTo(0, 6), steps: 1, left: 0 });
});

test("the computer's fonts: offered when the browser allows it, kept by the host, and a refusal explained", async ({ page, host }) => {
  const bytes = [...fs.readFileSync(CONDENSED)];
  await page.addInitScript((bytes) => {
    window.queryLocalFonts = async () => {
      if (window.__refuseFonts) throw new DOMException("Permission denied", "NotAllowedError");
      const data = Uint8Array.from(bytes);
      return [
        { family: "DejaVu Sans Condensed", fullName: "DejaVu Sans Condensed", postscriptName: "DejaVuSansCondensed", style: "Book", blob: async () => new Blob([data]) },
      ];
    };
  }, bytes);
  await page.goto(host.url);
  await openFontsDialog(page);
  await expect(page.locator("#fnLocal")).toBeVisible();
  await page.locator("#fnLocal").click();
  await expectToast(page, "1 police de l'ordinateur disponible (conservée au redémarrage).");
  await expect(page.locator("#fnList .frow")).toHaveText(["DejaVu Sans Condensed 1 style · ordinateur"]);
  await expect(page.locator('#fnList .frow button[title="Retirer"]')).toHaveCount(0);
  expect(fs.readdirSync(path.join(host.dataDir, "fonts"))).toEqual(["DejaVu Sans Condensed - DejaVuSansCondensed.ttf"]);

  await page.evaluate(() => (window.__refuseFonts = true));
  await page.locator("#fnLocal").click();
  await expectToast(page, "Accès aux polices refusé ou indisponible dans cette vue. Importez plutôt les fichiers de police.");
});

test("a font parser that cannot be loaded is explained, and a later try loads it", async ({ app }) => {
  const { page, consoleErrors } = app;
  await page.route("**/lib/fontkit.js", (route) =>
    route.fulfill({ status: 503, contentType: "text/plain", body: "fontkit unavailable (internet needed once)" }),
  );
  await openFontsDialog(page);
  await importFiles(page, [CONDENSED]);
  await expectToast(page, "Impossible de charger le module de polices (connexion nécessaire).");
  await expect(page.locator("#busy")).toBeHidden();
  consoleErrors.length = 0; // the refused script is reported by the browser

  await page.unroute("**/lib/fontkit.js");
  await importFiles(page, [CONDENSED]);
  await expectToast(page, "1 police ajoutée (conservée au redémarrage).");
});

test("a line rewritten in each built-in family sits on the original's baseline, on screen and in the file", async ({ app }, testInfo) => {
  const { page, host } = app;
  await page.setViewportSize({ width: 1300, height: 1400 });
  const families = await page.evaluate(async () => Object.entries((await import("/fontmatch.js")).BUNDLED));
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const pageH = 841.89;
  const pdfPage = doc.addPage([595.28, pageH]);
  const SIZE = 16;
  const lines = [];
  for (const [i, [family, prefix]] of families.entries()) {
    const bytes = new Uint8Array(await (await fetch(new URL(`fonts/${prefix}-Regular.ttf`, host.url))).arrayBuffer());
    const font = await doc.embedFont(evenGlyphs(bytes), { subset: true });
    const baseline = pageH - 60 - i * 40;
    pdfPage.drawText("HHHH", { x: 50, y: baseline, size: SIZE, font });
    lines.push({ family, baseline: pageH - baseline });
  }
  const file = await writePdf(tempDir(), "familles.pdf", await doc.save());
  await app.open([file]);
  await expectActive(page, "familles");

  await withFonts(
    page,
    async (m, { lines, SIZE }) => {
      await Promise.all(lines.map((l) => m.fonts.ensureBundled(l.family)));
      m.fonts.afterFontsChanged();
      lines.forEach((l, i) => {
        const kind = `u:${l.family}`;
        m.S.annots.push({
          id: `r${i}`, type: "text", n: 1, x: 230, y: l.baseline - m.keys.baseOff(kind, false, false) * SIZE, size: SIZE,
          kind, bold: false, italic: false, color: "#b0281a", text: `HHHH ${l.family}`,
        });
      });
      m.S.dirty = true;
      m.annots.renderAllAnnots();
      m.sync.syncUi();
    },
    { lines, SIZE },
  );
  await page.mouse.click(5, 500);
  const shot = testInfo.outputPath("families.png");
  await page.locator("#pages .page").first().screenshot({ path: shot });
  if (process.env.ONDRAFEL_SHOTS) fs.copyFileSync(shot, path.join(process.env.ONDRAFEL_SHOTS, "families.png"));

  // On screen: the flat feet of the H of both lines end on the same pixel row.
  const k = (await page.locator("#pages .page").first().boundingBox()).width / 595.28;
  const feet = await inkBottoms(page, shot, lines.map((l) => [(l.baseline - SIZE) * k, (l.baseline + 3) * k]), [
    [45 * k, 100 * k],
    [226 * k, 272 * k],
  ]);
  feet.forEach(([orig, rewritten], i) => expect(Math.abs(orig - rewritten), lines[i].family).toBeLessThanOrEqual(2));

  // In the file: each pair of words, same font and size, has the same box as the other.
  await page.keyboard.press("Control+s");
  await expectToast(page, "Fichier enregistré.");
  const html = execFileSync("pdftotext", ["-bbox", file, "-"], { encoding: "utf8" });
  const words = [...html.matchAll(/<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="([\d.]+)">HHHH<\/word>/g)].map(
    (w) => ({ x: +w[1], yMin: +w[2], yMax: +w[3] }),
  );
  expect(words).toHaveLength(2 * lines.length);
  const originals = words.filter((w) => w.x < 100);
  const rewritten = words.filter((w) => w.x > 200);
  lines.forEach((l, i) => {
    expect(rewritten[i].yMax, l.family).toBeCloseTo(originals[i].yMax, 1);
    expect(rewritten[i].yMin, l.family).toBeCloseTo(originals[i].yMin, 1);
  });
  const fonts = execFileSync("pdffonts", [file], { encoding: "utf8" });
  for (const [, prefix] of families) expect(fonts, prefix).toMatch(new RegExp(`\\+${prefix}`));
});

test("fonts the PDF embeds whole are taken into the registry once; subsets are left alone", async ({ app }) => {
  const { page, host } = app;
  const doc = await PDFDocument.create();
  doc.registerFontkit(fontkit);
  const get = async (file) => new Uint8Array(await (await fetch(new URL(`fonts/${file}`, host.url))).arrayBuffer());
  const whole = await doc.embedFont(fs.readFileSync(CONDENSED), { subset: false });
  const subset = await doc.embedFont(evenGlyphs(await get("Gelasio-Regular.ttf")), { subset: true, customName: "ABCDEF+Gelasio-Regular" });
  const p = doc.addPage([400, 200]);
  p.drawText("DejaVu entière", { x: 20, y: 150, size: 14, font: whole });
  p.drawText("Gelasio en sous-ensemble", { x: 20, y: 100, size: 14, font: subset });
  const file = await writePdf(tempDir(), "incorporees.pdf", await doc.save());
  await app.open([file]);
  await expectActive(page, "incorporees");
  const got = await withFonts(page, async (m) => {
    const first = await m.fonts.importEmbeddedFonts();
    const again = await m.fonts.importEmbeddedFonts();
    // The look-alikes of the page's fonts may have loaded meanwhile: they are built-in entries.
    return { first, again, fonts: m.S.fonts.filter((e) => !e.bundled).map((e) => [e.family, e.embedded]) };
  });
  expect(got).toEqual({ first: 1, again: 0, fonts: [["DejaVu Sans Condensed", true]] });
});

test("a real document set in Calibri and Verdana brings in Carlito and DejaVu Sans by itself", async ({ app }) => {
  const { page } = app;
  const corpus = process.env.ONDRAFEL_CORPUS || "/work/shared/corpus";
  const file = path.join(tempDir(), "commentaires.pdf");
  fs.copyFileSync(path.join(corpus, "pdflib-with_comments.pdf"), file);
  const calibri = path.join(path.dirname(file), "surligne.pdf");
  fs.copyFileSync(path.join(corpus, "pdfjs-annotation-highlight.pdf"), calibri);
  await app.open([file, calibri]);
  await expectActive(page, "surligne");
  const builtIn = () => withFonts(page, (m) => [...new Set(m.S.fonts.filter((e) => e.bundled).map((e) => e.family))].sort());
  await expect.poll(builtIn, LOAD).toContain("Carlito");
  await page.locator("#tabs .tab").first().click();
  await expectActive(page, "commentaires");
  await expect.poll(builtIn, LOAD).toContain("DejaVu Sans");
});
