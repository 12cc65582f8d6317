// The page's assets as the browser sees them: pdf-lib, pdf.js with its worker, fonts and decoders.
import fs from "node:fs";
import path from "node:path";
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";

// Renders page 1 of the document behind a token into a canvas; returns how many pixels are not white.
async function renderFirstPage(page, token) {
  return page.evaluate(async (token) => {
    if (!window.pdfjsLib) await new Promise((r) => window.addEventListener("pdfjs-ready", r, { once: true }));
    const data = new Uint8Array(await (await fetch(`api/file/${token}`)).arrayBuffer());
    // Absolute addresses: the worker resolves relative ones against its own script.
    const at = (p) => new URL(p, location.href).href;
    const task = window.pdfjsLib.getDocument({
      data,
      cMapUrl: at("lib/pdfjs/cmaps/"),
      cMapPacked: true,
      standardFontDataUrl: at("lib/pdfjs/standard_fonts/"),
      wasmUrl: at("lib/pdfjs/wasm/"),
      iccUrl: at("lib/pdfjs/iccs/"),
      useSystemFonts: false,
    });
    const doc = await task.promise;
    const pg = await doc.getPage(1);
    const vp = pg.getViewport({ scale: 1 });
    const canvas = document.createElement("canvas");
    canvas.width = Math.ceil(vp.width);
    canvas.height = Math.ceil(vp.height);
    document.body.append(canvas);
    await pg.render({ canvas, canvasContext: canvas.getContext("2d"), viewport: vp }).promise;
    const px = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    let ink = 0;
    for (let i = 0; i < px.length; i += 4) if (px[i] < 200 || px[i + 1] < 200 || px[i + 2] < 200) ink++;
    await task.destroy();
    return ink;
  }, token);
}

async function tokenFor(app, file) {
  await app.open([file]);
  const hb = await (await app.host.api("/api/hb?id=test")).json();
  expect(hb.files.map((f) => f.name)).toEqual([path.basename(file)]);
  return hb.files[0].token;
}

test("the page loads its libraries without a console error", async ({ app }) => {
  await expect(app.page).toHaveTitle("Ondra Fel");
  await app.page.waitForFunction(() => window.pdfjsLib && window.PDFLib);
  expect(await app.page.evaluate(() => typeof window.PDFLib.PDFDocument.create)).toBe("function");
});

test("pdf.js renders a generated text page with the standard font data", async ({ app }) => {
  const file = await writePdf(tempDir(), "texte.pdf", await textPdf());
  expect(await renderFirstPage(app.page, await tokenFor(app, file))).toBeGreaterThan(500);
});

test("pdf.js decodes a JPEG 2000 image through its WebAssembly decoder", async ({ app }) => {
  const dir = tempDir();
  const file = path.join(dir, "jpx.pdf");
  fs.copyFileSync(path.join(process.env.ONDRAFEL_CORPUS || "/work/shared/corpus", "pdfjs-bug_jpx.pdf"), file);
  expect(await renderFirstPage(app.page, await tokenFor(app, file))).toBeGreaterThan(100);
});
