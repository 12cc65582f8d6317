// The writer, judged by tools that are not ours: every annotation type on pages turned 0/90/180/270
// and with offset crop boxes is rendered by pdftoppm and its ink found where the record says
// (within 1.5 points); every written file passes `qpdf --check` without a warning; typed text comes
// back through pdftotext; pictures and fonts are embedded once (pdfimages, pdffonts); form values
// are read back by qpdf. The viewports built from pdf-lib pages agree with pdf.js's own.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import * as PDFLib from "pdf-lib";
import fontkit from "@pdf-lib/fontkit";
import { baseFraction, baseOff, clearBaseOff, cssFont, fontLabel, setFamilyLookup, setFontMeasure, stdFace } from "../../web/fontkeys.js";
import { encText, fontNotice, hexParts, makeViewport, textLines, viewportFromPage, writePdf } from "../../web/writer.js";
import { CORPUS, openPdf } from "../fixtures/text/pdfjs-node.mjs";
import {
  BOX_PAGES,
  FORM,
  ODD_PAGES,
  boxesPdf,
  formPdf,
  jpegBytes,
  oddBoxesPdf,
  plainPdf,
  sharedResourcesPdf,
  pngBytes,
  pngImage,
} from "../fixtures/writer/pdfs.mjs";
import {
  dark,
  ink,
  inkBox,
  near,
  needs,
  pdffontsList,
  pdfimagesList,
  pdftotextPages,
  pixelAt,
  qpdfCheck,
  qpdfJson,
  renderPages,
} from "../fixtures/writer/tools.mjs";

globalThis.PDFLib = PDFLib;
const require = createRequire(import.meta.url);
const TOOLS = needs("qpdf", "pdftoppm", "pdftotext", "pdfimages", "pdffonts");
const TOL = 1.5; // points

function assertBox(got, want, what) {
  assert.ok(got, `${what}: no ink found`);
  const off = got.map((v, i) => Math.abs(v - want[i]));
  assert.ok(
    off.every((d) => d <= TOL),
    `${what}: ink at [${got.map((v) => v.toFixed(1))}], expected [${want.map((v) => v.toFixed(1))}]`,
  );
}

function assertClean(bytes, what = "written file") {
  const r = qpdfCheck(bytes);
  assert.ok(r.ok, `${what}: qpdf --check:\n${r.out}`);
}

/* Glyph boxes of "H" in thousandths of an em (standard 14 metrics): left, right, top; the advance. */
const H_HELV = { l: 76, r: 646, top: 718, adv: 722 };
const H_COUR = { l: 20, r: 580, top: 562, adv: 600 };

/** Ink box of `count` H's in a row, baseline at `base`, starting at `x`. */
function hBox(m, x, base, size, count = 1, lines = 1) {
  const e = size / 1000;
  return [x + m.l * e, base - m.top * e, x + ((count - 1) * m.adv + m.r) * e, base + (lines - 1) * 1.2 * size];
}

const PNG = pngBytes(40, 20, (x) => (x < 20 ? [230, 20, 20] : [20, 40, 230]));
let JPEG;

/* The cases drawn in every page's 4 × 4 grid of 84-point cells (page units, top-left origin). */
const CELL = 84;
const CASES = [
  {
    name: "rect, fill and border",
    recs: (x, y) => [{ type: "rect", x, y, w: 70, h: 40, fill: "#3060ff", stroke: "#102080", sw: 4 }],
    check: (img, x, y) => {
      assertBox(inkBox(img, area(x, y), ink), [x, y, x + 70, y + 40], "box");
      assert.ok(near("#102080")(pixelAt(img, x + 1, y + 20)), "the border lies inside the box");
      assert.ok(near("#3060ff")(pixelAt(img, x + 35, y + 20)), "filled");
    },
  },
  {
    name: "rect, border only",
    recs: (x, y) => [{ type: "rect", x, y, w: 60, h: 50, fill: null, stroke: "#e01010", sw: 3 }],
    check: (img, x, y) => {
      assertBox(inkBox(img, area(x, y), ink), [x, y, x + 60, y + 50], "box");
      assert.ok(!ink(pixelAt(img, x + 30, y + 25)), "no fill");
    },
  },
  {
    name: "rect, border colour with width 0 and no fill",
    recs: (x, y) => [{ type: "rect", x, y, w: 60, h: 30, fill: null, stroke: "#e01010", sw: 0 }],
    check: (img, x, y) => assert.equal(inkBox(img, area(x, y), ink), null, "no border drawn"),
  },
  {
    name: "rect, neither fill nor border",
    recs: (x, y) => [{ type: "rect", x, y, w: 60, h: 30, fill: null, stroke: null, sw: 2 }],
    check: (img, x, y) => assert.equal(inkBox(img, area(x, y), ink), null),
  },
  {
    name: "highlight",
    recs: (x, y) => [{ type: "hl", x, y: y + 10, w: 66, h: 18, color: "#ffe45c", mode: "hl" }],
    check: (img, x, y) => assertBox(inkBox(img, area(x, y), ink), [x, y + 10, x + 66, y + 28], "box"),
  },
  {
    name: "underline",
    recs: (x, y) => [{ type: "hl", x, y: y + 10, w: 66, h: 18, color: "#202020", mode: "ul" }],
    check: (img, x, y) => assertBox(inkBox(img, area(x, y), ink), [x, y + 27.2 - 0.65, x + 66, y + 27.2 + 0.65], "line"),
  },
  {
    name: "strike-through",
    recs: (x, y) => [{ type: "hl", x, y: y + 10, w: 66, h: 18, color: "#202020", mode: "st" }],
    check: (img, x, y) => assertBox(inkBox(img, area(x, y), ink), [x, y + 19 - 0.65, x + 66, y + 19 + 0.65], "line"),
  },
  {
    name: "pen stroke",
    recs: (x, y) => [{ type: "pen", pts: [[x + 5, y + 5], [x + 65, y + 15], [x + 30, y + 55]], color: "#d4380d", w: 4 }],
    check: (img, x, y) => assertBox(inkBox(img, area(x, y), ink), [x + 3, y + 3, x + 67, y + 57], "stroke"),
  },
  {
    name: "pen dot",
    recs: (x, y) => [{ type: "pen", pts: [[x + 30, y + 30]], color: "#d4380d", w: 6 }],
    check: (img, x, y) => assertBox(inkBox(img, area(x, y), ink), [x + 27, y + 27, x + 33, y + 33], "dot"),
  },
  {
    name: "PNG picture, left half red",
    recs: (x, y) => [{ type: "image", x, y: y + 10, w: 70, h: 35, img: "png" }],
    check: (img, x, y) => {
      assertBox(inkBox(img, area(x, y), near("#e61414")), [x, y + 10, x + 35, y + 45], "red half");
      assertBox(inkBox(img, area(x, y), near("#1428e6")), [x + 35, y + 10, x + 70, y + 45], "blue half");
    },
  },
  {
    name: "JPEG picture",
    recs: (x, y) => [{ type: "image", x: x + 5, y: y + 5, w: 60, h: 30, img: "jpg" }],
    check: (img, x, y) => assertBox(inkBox(img, area(x, y), near("#14a03c", 80)), [x + 5, y + 5, x + 65, y + 35], "picture"),
  },
  {
    name: "text",
    recs: (x, y) => [{ type: "text", x: x + 4, y: y + 6, size: 20, kind: "helv", bold: false, italic: false, color: "#000000", text: "HHH" }],
    check: (img, x, y) => {
      const base = y + 6 + baseOff("helv", false, false) * 20;
      assertBox(inkBox(img, area(x, y), ink), hBox(H_HELV, x + 4, base, 20, 3), "text");
    },
  },
  {
    name: "text, three lines with a blank one",
    recs: (x, y) => [{ type: "text", x: x + 4, y: y + 4, size: 14, kind: "cour", color: "#000000", text: "H\n \nH" }],
    check: (img, x, y) => {
      const base = y + 4 + baseOff("cour", false, false) * 14;
      assertBox(inkBox(img, area(x, y), ink), hBox(H_COUR, x + 4, base, 14, 1, 3), "text");
    },
  },
  {
    name: "edit: cover over the original, then the new text",
    recs: (x, y) => [
      {
        type: "edit", x: x + 8, y: y + 8, size: 16, kind: "helv", color: "#000000", text: "HH",
        cx: x + 4, cy: y + 4, cw: 70, ch: 30, bg: "#c0f0c0", orig: "XXXX",
      },
    ],
    check: (img, x, y) => {
      assertBox(inkBox(img, area(x, y), near("#c0f0c0", 30)), [x + 4, y + 4, x + 74, y + 34], "cover");
      const base = y + 8 + baseOff("helv", false, false) * 16;
      assertBox(inkBox(img, area(x, y), dark), hBox(H_HELV, x + 8, base, 16, 2), "new text alone shows");
    },
  },
  {
    name: "stacking order: the later record on top",
    recs: (x, y) => [
      { type: "rect", x, y, w: 50, h: 50, fill: "#e01010", stroke: null, sw: 0 },
      { type: "rect", x: x + 20, y: y + 20, w: 50, h: 50, fill: "#1010e0", stroke: null, sw: 0 },
    ],
    check: (img, x, y) => assert.ok(near("#1010e0")(pixelAt(img, x + 35, y + 35))),
  },
  {
    name: "links, notes and link suppressors draw nothing",
    recs: (x, y) => [
      { type: "link", x, y, w: 60, h: 20, url: "https://example.org" },
      { type: "note", x: x + 10, y: y + 30, text: "Bonjour", author: "A", date: "2024-03-05T10:00:00Z" },
      { type: "nolink", x, y: y + 50, w: 60, h: 20 },
    ],
    check: (img, x, y) => assert.equal(inkBox(img, area(x, y), ink), null),
  },
];

const cellOrigin = (i) => [4 + (i % 4) * CELL + 6, 4 + Math.floor(i / 4) * CELL + 6];
const area = (x, y) => [x - 5, y - 5, x + CELL - 8, y + CELL - 8];

/** Every case on page n, in case order, with page-unique ids. */
function pageAnnots(n) {
  return CASES.flatMap((c, i) => c.recs(...cellOrigin(i)).map((r, j) => ({ id: `p${n}c${i}r${j}`, n, ...r })));
}

// The original words under the edit's cover, drawn into every page of the fixture.
const EDIT_CASE = CASES.findIndex((c) => c.name.startsWith("edit"));
const fixtureFonts = new WeakMap();
async function drawOriginal(page, vp, doc) {
  const [x, y] = cellOrigin(EDIT_CASE);
  const [px, py] = vp.convertToPdfPoint(x + 10, y + 28);
  if (!fixtureFonts.has(doc)) fixtureFonts.set(doc, await doc.embedFont(PDFLib.StandardFonts.Helvetica));
  const font = fixtureFonts.get(doc);
  page.drawText("XXXX", { x: px, y: py, size: 14, font, rotate: PDFLib.degrees(vp.rotation) });
}

describe("viewports built from pdf-lib pages agree with pdf.js", () => {
  const cases = [
    ["rotations and offset crop boxes", () => boxesPdf(), BOX_PAGES.map((p) => p.name)],
    ["boxes and rotations read with care", () => oddBoxesPdf(), ODD_PAGES.map((p) => p.name)],
    ...["pdfjs-rotation.pdf", "pdfjs-rotated.pdf", "pdfjs-hello_world_rotated.pdf"].map((f) => [
      f,
      () => readFileSync(join(CORPUS, f)),
      null,
    ]),
  ];
  for (const [what, make, names] of cases) {
    test(what, async () => {
      const bytes = await make();
      const lib = await PDFLib.PDFDocument.load(bytes, { ignoreEncryption: true });
      const { doc, close } = await openPdf(bytes);
      try {
        assert.equal(doc.numPages, lib.getPageCount());
        for (let i = 0; i < doc.numPages; i++) {
          const label = names ? names[i] : `page ${i + 1}`;
          const theirs = (await doc.getPage(i + 1)).getViewport({ scale: 1 });
          const ours = viewportFromPage(lib.getPage(i));
          assert.deepEqual(ours.transform, theirs.transform, label);
          assert.deepEqual([ours.width, ours.height, ours.rotation], [theirs.width, theirs.height, theirs.rotation], label);
          for (const [x, y] of [[0, 0], [17.5, 230], [ours.width, ours.height]]) {
            assert.deepEqual(ours.convertToPdfPoint(x, y), theirs.convertToPdfPoint(x, y), `${label} (${x}, ${y})`);
          }
        }
      } finally {
        await close();
      }
    });
  }

  test("a rotation that is not a multiple of 90 is refused, as pdf.js does", () => {
    assert.throws(() => makeViewport({ viewBox: [0, 0, 10, 10], rotation: 45 }));
  });
});

describe("every type lands where the record says", { skip: TOOLS }, () => {
  let written;
  let renders;
  before(async () => {
    JPEG = await jpegBytes(30, 15, [20, 160, 60]);
    const src = await boxesPdf(drawOriginal, (p) => viewportFromPage(p));
    const annots = BOX_PAGES.flatMap((_, i) => pageAnnots(i + 1));
    const res = await writePdf({
      bytes: src,
      annots,
      imgs: { png: { bytes: PNG, type: "png" }, jpg: { bytes: JPEG, type: "jpg" } },
    });
    written = res.bytes;
    renders = renderPages(written);
    assert.equal(res.stat.n, 0);
  });

  test("the file passes qpdf --check with no warning", () => assertClean(written));

  BOX_PAGES.forEach((layout, i) => {
    test(layout.name, () => {
      const img = renders[i];
      for (const [k, c] of CASES.entries()) {
        const [x, y] = cellOrigin(k);
        try {
          c.check(img, x, y);
        } catch (e) {
          e.message = `${c.name}: ${e.message}`;
          throw e;
        }
      }
    });
  });

  test("the original words stay in the file under the cover; the typed text is found", () => {
    const pages = pdftotextPages(written);
    assert.equal(pages.length, BOX_PAGES.length);
    pages.forEach((text, i) => {
      for (const w of ["HHH", "XXXX", "HH"]) assert.ok(text.includes(w), `page ${i + 1}: ${w} in ${JSON.stringify(text)}`);
    });
  });

  test("each picture and each font is embedded once", () => {
    const imgs = pdfimagesList(written);
    assert.equal(imgs.length, 2 * BOX_PAGES.length);
    assert.deepEqual(new Set(imgs.map((r) => r.enc)), new Set(["jpeg", "image"]));
    assert.equal(new Set(imgs.map((r) => r.object)).size, 2);
    const fonts = pdffontsList(written).map((f) => f.name);
    // the fixture's own Helvetica, then ours: Helvetica and Courier, once each
    assert.deepEqual(fonts.sort(), ["Courier", "Helvetica", "Helvetica"]);
  });
});

/** The decoded content streams of page `n` (1-based), joined. */
async function contentOf(bytes, n) {
  const doc = await PDFLib.PDFDocument.load(bytes);
  const page = doc.getPage(n - 1);
  const contents = page.node.Contents();
  const streams = contents instanceof PDFLib.PDFArray ? contents.asArray() : [page.node.get(PDFLib.PDFName.of("Contents"))];
  return streams
    .map((r) => {
      const s = doc.context.lookup(r);
      return Buffer.from(PDFLib.decodePDFRawStream(s).decode()).toString("latin1");
    })
    .join("\n");
}

const hexOf = (s) => Buffer.from(s, "latin1").toString("hex").toUpperCase();
const textRec = (text, extra = {}) => ({ id: "t", type: "text", n: 1, x: 20, y: 20, size: 12, kind: "helv", color: "#000000", text, ...extra });

describe("text", { skip: TOOLS }, () => {
  test("typed text reads back through pdftotext on every rotation", async () => {
    const phrase = "Être à l’été — 25 €";
    const src = await boxesPdf();
    const annots = BOX_PAGES.map((_, i) => textRec(phrase, { id: `t${i}`, n: i + 1, x: 30, y: 60 }));
    const { bytes, stat } = await writePdf({ bytes: src, annots });
    assert.equal(stat.n, 0);
    assertClean(bytes);
    const pages = pdftotextPages(bytes);
    assert.equal(pages.length, BOX_PAGES.length);
    pages.forEach((text, i) => assert.match(text, /Être à l’été — 25 €/, `page ${i + 1}`));
  });

  test("blank lines write no text operator and keep their slot; a tab is four spaces", async () => {
    const src = await plainPdf();
    const before = await contentOf(src, 1);
    const blank = await writePdf({ bytes: src, annots: [textRec("  \n\t\n ")] });
    assert.equal((await contentOf(blank.bytes, 1)).split("Tj").length, before.split("Tj").length);

    const { bytes } = await writePdf({ bytes: src, annots: [textRec("a\tb\n\nc")] });
    const content = await contentOf(bytes, 1);
    assert.ok(content.includes(`<${hexOf("a    b")}> Tj`), "tab as four spaces");
    const f = baseOff("helv", false, false);
    const ys = [...content.matchAll(/1 0 0 1 20 ([\d.]+) Tm/g)].map((m) => Number(m[1]));
    const page = 200; // plainPdf is 300 × 200
    assert.deepEqual(ys.slice(-2).map((v) => +v.toFixed(6)), [page - (20 + f * 12), page - (20 + f * 12 + 2 * 1.2 * 12)].map((v) => +v.toFixed(6)));
  });

  test("characters the font lacks are replaced and counted", async () => {
    const cases = [
      // [text, written, replacements]
      ["\u0175", "w", 1], // ŵ → w
      ["a\u2192b", "a?b", 1], // → has no decomposition in WinAnsi
      ["a\u00A0b", "a b", 0], // no-break space
      ["a\u200Bb\uFEFF\u2028c", "abc", 0], // invisible marks go
      ["été €", "été €", 0],
      ["\u4e2d\u0175", "?w", 2],
    ];
    const doc = await PDFLib.PDFDocument.create();
    const helv = await doc.embedFont(stdFace("helv", false, false));
    for (const [s, want, n] of cases) {
      const stat = { fb: 0, n: 0 };
      assert.equal(encText(helv, s, stat), want, JSON.stringify(s));
      assert.equal(stat.n, n, JSON.stringify(s));
    }
  });

  test("the message after a build", () => {
    const cases = [
      [{ fb: 0, n: 0 }, ""],
      [{ fb: 0, n: 1 }, "1 caractère non pris en charge par la police a été remplacé. Ajoutez une police complète pour les conserver."],
      [{ fb: 0, n: 3 }, "3 caractères non pris en charge par la police ont été remplacés. Ajoutez une police complète pour les conserver."],
      [{ fb: 1, n: 5 }, "Une police ajoutée n'a pas pu être incorporée : la police standard la plus proche a été utilisée."],
    ];
    for (const [stat, want] of cases) assert.equal(fontNotice(stat), want);
  });

  test("lines: no carriage returns, tabs as four spaces", () => {
    assert.deepEqual(textLines("a\r\n\tb\n"), ["a", "    b", ""]);
  });

  test("user fonts: embedded once as a subset; without a face, Helvetica of the same style and a fallback", async () => {
    const dir = join(require.resolve("@expo-google-fonts/gelasio/package.json"), "..");
    const ttf = readFileSync(join(dir, "400Regular/Gelasio_400Regular.ttf"));
    const reg = { Gelasio: { id: 7, bytes: ttf, ps: "Gelasio-Regular" } };
    const pickFont = async (fam) => reg[fam] || null;
    const u = (id, kind, extra) => textRec("Bonjour", { id, kind, ...extra });
    const src = await plainPdf();
    const annots = [u("a", "u:Gelasio"), u("b", "u:Gelasio", { y: 60 }), u("c", "u:Absente", { y: 100, bold: true })];

    const r = await writePdf({ bytes: src, annots, fontkit, pickFont });
    assertClean(r.bytes);
    assert.equal(r.stat.fb, 1);
    const fonts = pdffontsList(r.bytes);
    const gelasio = fonts.filter((f) => /^[A-Z]{6}\+Gelasio-Regular$/.test(f.name));
    assert.equal(gelasio.length, 1, fonts.map((f) => f.name).join(" "));
    assert.equal(gelasio[0].emb, "yes");
    assert.equal(gelasio[0].sub, "yes");
    assert.ok(r.bytes.length < ttf.length / 4, "a subset, not the whole file");
    assert.ok(fonts.some((f) => f.name === "Helvetica-Bold"), fonts.map((f) => f.name).join(" "));

    const none = await writePdf({ bytes: src, annots, pickFont }); // no fontkit: every one falls back
    assert.equal(none.stat.fb, 3);
    assert.ok(!pdffontsList(none.bytes).some((f) => /Gelasio/.test(f.name)));
  });

  test("a font whose glyphs have odd lengths is drawn whole from its subset", async () => {
    const ttf = readFileSync("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf");
    const pickFont = async () => ({ id: 1, bytes: ttf, ps: "Roboto-Regular" });
    const annots = [textRec("HHHH", { kind: "u:Roboto", size: 40, y: 20 })];
    const r = await writePdf({ bytes: await plainPdf(), annots, fontkit, pickFont });
    assertClean(r.bytes);
    const img = renderPages(r.bytes, 72)[0];
    // The four H of 40 points fill much of the box 20–140 × 20–60 points from the top left.
    let ink = 0;
    for (let y = 25; y < 55; y++) {
      for (let x = 20; x < 140; x++) if (img.px[3 * (y * img.w + x)] < 100) ink += 1;
    }
    assert.ok(ink > 600, `ink pixels: ${ink}`);
  });
});

describe("pictures", { skip: TOOLS }, () => {
  const half = (left, right) => (x) => (x < 20 ? left : right);
  // Each drawn at 80 × 40 over a black square on a page turned a quarter with an offset crop box;
  // `at` lists [fraction across, fraction down, colour seen].
  const cases = [
    { name: "RGB", png: pngImage(40, 20, half([230, 20, 20], [20, 40, 230])), at: [[0.25, 0.5, "#e61414"], [0.75, 0.5, "#1428e6"]] },
    {
      name: "RGBA, right half transparent",
      png: pngImage(40, 20, half([230, 20, 20, 255], [20, 200, 20, 0]), { channels: 4 }),
      at: [[0.25, 0.5, "#e61414"], [0.75, 0.5, "#000000"]],
    },
    {
      name: "RGBA, half see-through",
      png: pngImage(40, 20, () => [255, 255, 255, 128], { channels: 4 }),
      at: [[0.5, 0.5, "#808080"]],
    },
    { name: "RGBA, all opaque", png: pngImage(40, 20, () => [20, 40, 230, 255], { channels: 4 }), at: [[0.5, 0.5, "#1428e6"]] },
    { name: "grey", png: pngImage(40, 20, half([60], [200]), { channels: 1 }), at: [[0.25, 0.5, "#3c3c3c"], [0.75, 0.5, "#c8c8c8"]] },
    {
      name: "grey and alpha",
      png: pngImage(40, 20, half([200, 255], [255, 0]), { channels: 2 }),
      at: [[0.25, 0.5, "#c8c8c8"], [0.75, 0.5, "#000000"]],
    },
    {
      name: "palette (through pdf-lib)",
      png: pngImage(40, 20, half([0], [1]), { palette: [[230, 20, 20], [20, 40, 230]] }),
      at: [[0.25, 0.5, "#e61414"], [0.75, 0.5, "#1428e6"]],
    },
  ];

  test("every kind of PNG shows its colours and its transparency", async () => {
    const n = 6; // offset crop box, rotation 90
    const annots = cases.flatMap((c, i) => {
      const [x, y] = [10 + (i % 3) * 100, 10 + Math.floor(i / 3) * 60];
      return [
        { id: `b${i}`, type: "rect", n, x, y, w: 80, h: 40, fill: "#000000" },
        { id: `i${i}`, type: "image", n, x, y, w: 80, h: 40, img: `p${i}` },
      ];
    });
    const imgs = Object.fromEntries(cases.map((c, i) => [`p${i}`, { bytes: c.png, type: "png" }]));
    const { bytes } = await writePdf({ bytes: await boxesPdf(), annots, imgs });
    assertClean(bytes);
    const img = renderPages(bytes)[n - 1];
    cases.forEach((c, i) => {
      const [x, y] = [10 + (i % 3) * 100, 10 + Math.floor(i / 3) * 60];
      for (const [fx, fy, hex] of c.at) {
        const got = pixelAt(img, x + fx * 80, y + fy * 40);
        assert.ok(near(hex, 30)(got), `${c.name} at (${fx}, ${fy}): ${got} instead of ${hex}`);
      }
    });
  });

  test("a damaged PNG rejects the build", async () => {
    const rgba = pngImage(40, 20, () => [1, 2, 3, 4], { channels: 4 });
    const indexed = pngImage(40, 20, () => [0], { palette: [[1, 2, 3]] });
    const cases = [
      ["cut inside its image data", rgba.slice(0, rgba.length - 30)],
      ["cut inside its image data, palette", indexed.slice(0, indexed.length - 30)],
      ["no end chunk", rgba.slice(0, rgba.length - 12)],
      ["a signature and nothing else", new Uint8Array([0x89, 0x50, 0x4e, 0x47, 1, 2, 3])],
      ["a damaged byte in its image data", (() => { const b = rgba.slice(); b[50] ^= 0x55; return b; })()],
      ["a header that promises more rows than the data holds", pngImage(40, 21, () => [1, 2, 3, 4], { channels: 4, claimHeight: 22 })],
    ];
    for (const [what, bytes] of cases) {
      const annots = [{ id: "i", type: "image", n: 1, x: 0, y: 0, w: 9, h: 9, img: "k" }];
      await assert.rejects(writePdf({ bytes: await plainPdf(), annots, imgs: { k: { bytes, type: "png" } } }), (e) => e.step === "images", what);
    }
  });

  test("one object per picture however often it is drawn; a missing entry is skipped and listed", async () => {
    const jpg = await jpegBytes(30, 15, [20, 160, 60]);
    const src = await boxesPdf();
    const annots = [];
    for (let n = 1; n <= 3; n++) {
      for (let k = 0; k < 4; k++) {
        annots.push({ id: `i${n}${k}`, type: "image", n, x: 10 + 40 * k, y: 10, w: 30, h: 15, img: k % 2 ? "a" : "b" });
      }
    }
    annots.push({ id: "gone", type: "image", n: 1, x: 10, y: 200, w: 30, h: 30, img: "nope" });
    const { bytes, skipped } = await writePdf({
      bytes: src,
      annots,
      imgs: { a: { bytes: PNG, type: "png" }, b: { bytes: jpg, type: "jpg" } },
    });
    assertClean(bytes);
    const list = pdfimagesList(bytes);
    assert.equal(list.length, 12);
    assert.equal(new Set(list.map((r) => r.object)).size, 2);
    assert.deepEqual(skipped, [{ id: "gone", reason: "image" }]);
  });
});

describe("form values", { skip: TOOLS }, () => {
  /** Field name → value as qpdf reads the written file. */
  function fieldValues(bytes) {
    const j = qpdfJson(bytes, "acroform");
    return Object.fromEntries(j.acroform.fields.map((f) => [f.fullname, f.value]));
  }

  test("every kind of field is written and read back by qpdf", async () => {
    const fv = {
      [FORM.text]: "Dupont — Zoé",
      [FORM.check]: true,
      [FORM.radio]: "M",
      [FORM.combo]: "Belgique",
      [FORM.comboCoded]: "BE",
      [FORM.list]: ["anglais", "allemand"],
    };
    const { bytes, skipped } = await writePdf({ bytes: await formPdf(), fv });
    assertClean(bytes);
    assert.deepEqual(skipped, []);
    const v = fieldValues(bytes);
    assert.equal(v[FORM.text], "u:Dupont — Zoé");
    assert.equal(v[FORM.check], "/Yes");
    assert.equal(v[FORM.radio], "/1", "the group's /Opt names its buttons 0 = S, 1 = M");
    assert.equal(v[FORM.combo], "u:Belgique");
    assert.equal(v[FORM.comboCoded], "u:BE", "the export value, not the text shown");
    assert.deepEqual(v[FORM.list], ["u:anglais", "u:allemand"]);
    const [text] = pdftotextPages(bytes);
    assert.match(text, /Dupont — Zoé/);
    assert.equal(text.match(/Belgique/g)?.length, 2, "both combo boxes show the option's text");
  });

  test("an unchecked box and an empty text clear them", async () => {
    const src = await writePdf({ bytes: await formPdf(), fv: { [FORM.check]: true } });
    const { bytes } = await writePdf({ bytes: src.bytes, fv: { [FORM.check]: false, [FORM.text]: "" } });
    const v = fieldValues(bytes);
    assert.equal(v[FORM.check], "/Off");
    assert.ok(!v[FORM.text], `text cleared, got ${v[FORM.text]}`);
  });

  test("a field that is gone is skipped and listed; the others are written", async () => {
    const { bytes, skipped } = await writePdf({ bytes: await formPdf(), fv: { [FORM.ghostRow]: "x", [FORM.text]: "Martin" } });
    assert.deepEqual(skipped, [{ field: FORM.ghostRow, reason: "absent" }]);
    assert.equal(fieldValues(bytes)[FORM.text], "u:Martin");
  });

  test("a value the field cannot take rejects the build, naming the field", async () => {
    const cases = [
      [{ [FORM.combo]: "Italie" }, FORM.combo],
      [{ [FORM.list]: ["latin"] }, FORM.list],
      [{ [FORM.radio]: "XL" }, FORM.radio],
    ];
    const src = await formPdf();
    for (const [fv, name] of cases) {
      await assert.rejects(writePdf({ bytes: src, fv }), (e) => e.step === "form" && e.message.includes(`« ${name} »`), name);
    }
  });

  test("with no values the form is not touched, nor created", async () => {
    const { bytes } = await writePdf({ bytes: await plainPdf(), fv: {} });
    const doc = await PDFLib.PDFDocument.load(bytes);
    assert.equal(doc.catalog.get(PDFLib.PDFName.of("AcroForm")), undefined);
  });
});

describe("failures and hooks", () => {
  test("each failing step rejects, naming the step", async () => {
    const src = await plainPdf();
    const cases = [
      ["load", { bytes: new TextEncoder().encode("pas un PDF") }],
      ["images", { bytes: src, annots: [{ id: "i", type: "image", n: 1, x: 0, y: 0, w: 9, h: 9, img: "k" }], imgs: { k: { bytes: new Uint8Array([1, 2, 3]), type: "png" } } }],
      ["annots", { bytes: src, annots: [{ id: "r", type: "rect", n: 1, x: NaN, y: 0, w: 9, h: 9, fill: "#000000" }] }],
      ["annots", { bytes: src, annots: [textRec("a", { size: 0 })] }],
      ["links", { bytes: src, annots: [{ id: "l", type: "link", n: 1, x: 0, y: 0, w: 9, h: 9, url: "x" }], writeLinkNote: () => { throw new Error("boom"); } }],
    ];
    for (const [step, input] of cases) {
      await assert.rejects(writePdf(input), (e) => e.step === step && /\S : \S/.test(e.message), step);
    }
  });

  test("pages that shared one resource dictionary each get only their own names", async () => {
    const kinds = ["helv", "times", "cour"];
    const annots = kinds.map((kind, i) => textRec("Bonjour", { id: `t${i}`, n: i + 1, kind }));
    const { bytes } = await writePdf({ bytes: await sharedResourcesPdf(), annots });
    assertClean(bytes);
    const doc = await PDFLib.PDFDocument.load(bytes);
    const fontNames = doc.getPages().map((p) => {
      const fonts = p.node.Resources().lookup(PDFLib.PDFName.of("Font"), PDFLib.PDFDict);
      return fonts.keys().map((k) => doc.context.lookup(fonts.get(k)).get(PDFLib.PDFName.of("BaseFont")).toString());
    });
    assert.deepEqual(fontNames, [
      ["/Helvetica", "/Helvetica"],
      ["/Helvetica", "/Times-Roman"],
      ["/Helvetica", "/Courier"],
    ]);
    assert.deepEqual(pdftotextPages(bytes).map((t) => t.trim()), ["Bonjour", "Bonjour", "Bonjour"]);
  });

  test("annotations on a page that is gone are skipped and listed", async () => {
    const { skipped } = await writePdf({ bytes: await plainPdf(), annots: [textRec("x", { id: "far", n: 4 })] });
    assert.deepEqual(skipped, [{ id: "far", reason: "page" }]);
  });

  test("links and notes go to the hook in stacking order, with the page and its viewport", async () => {
    const src = await boxesPdf();
    const annots = [
      { id: "n1", type: "note", n: 2, x: 10, y: 10, text: "a", author: "b", date: "2024-01-01T00:00:00Z" },
      { id: "r", type: "rect", n: 2, x: 0, y: 0, w: 5, h: 5, fill: "#000000" },
      { id: "l1", type: "link", n: 5, x: 20, y: 30, w: 40, h: 10, page: 1 },
    ];
    const seen = [];
    const res = await writePdf({
      bytes: src,
      annots,
      writeLinkNote: (a, ctx) => seen.push([a.id, ctx.index, ctx.vp.rotation, ctx.pdfRect(ctx.vp, a.x, a.y, a.w ?? 22, a.h ?? 22)]),
    });
    assert.deepEqual(seen, [
      ["n1", 1, 90, [10, 10, 32, 32]], // rotation 90: x and y trade places
      ["l1", 4, 0, [150, 390, 190, 400]], // crop box from (130, 90), 340 high
    ]);
    assert.deepEqual(res.skipped, []);

    const none = await writePdf({ bytes: src, annots });
    assert.deepEqual(none.skipped, [{ id: "n1", reason: "linknote" }, { id: "l1", reason: "linknote" }]);
  });

  test("colours: six hexadecimal digits, with or without the sign; anything else is black", () => {
    const cases = [
      ["#ff8000", [1, 128 / 255, 0]],
      ["FF8000", [1, 128 / 255, 0]],
      ["#fff", [0, 0, 0]],
      ["rouge", [0, 0, 0]],
      [null, [0, 0, 0]],
    ];
    for (const [h, want] of cases) assert.deepEqual(hexParts(h), want, String(h));
  });
});

describe("font keys", () => {
  test("labels and screen families", () => {
    setFamilyLookup((fam) => (fam === "Gelasio" ? "ufam-gelasio" : null));
    try {
      const cases = [
        ["helv", "Helvetica", 'Helvetica, Arial, "Liberation Sans", sans-serif'],
        ["times", "Times", '"Times New Roman", Times, "Liberation Serif", serif'],
        ["cour", "Courier", '"Courier New", Courier, "Liberation Mono", monospace'],
        ["u:Gelasio", "Gelasio", 'ufam-gelasio, Helvetica, Arial, "Liberation Sans", sans-serif'],
        ["u:Absente", "Absente", 'Helvetica, Arial, "Liberation Sans", sans-serif'],
        ["autre", "Helvetica", 'Helvetica, Arial, "Liberation Sans", sans-serif'],
        [undefined, "Helvetica", 'Helvetica, Arial, "Liberation Sans", sans-serif'],
      ];
      for (const [k, label, css] of cases) {
        assert.equal(fontLabel(k), label, String(k));
        assert.equal(cssFont(k), css, String(k));
      }
    } finally {
      setFamilyLookup(null);
    }
  });

  test("standard faces by style; other keys are Helvetica", () => {
    const cases = [
      ["helv", false, false, "Helvetica"],
      ["helv", true, true, "Helvetica-BoldOblique"],
      ["times", false, true, "Times-Italic"],
      ["times", true, false, "Times-Bold"],
      ["cour", false, true, "Courier-Oblique"],
      ["u:Gelasio", true, false, "Helvetica-Bold"],
      [undefined, false, false, "Helvetica"],
    ];
    for (const [k, b, i, face] of cases) assert.equal(stdFace(k, b, i), face);
  });

  test("baseline fraction: half the leading plus the ascent; 0.94 without metrics", () => {
    assert.equal(baseFraction(90, 22), 0.94);
    assert.equal(baseFraction(0, 10), 0.94);
    assert.equal(baseFraction(95, 25), 0.95);
    assert.equal(baseOff("helv", false, false), 0.94); // Node has no canvas
  });

  test("baseline fraction: measured once per key and style, again after the registry changes", () => {
    const asked = [];
    setFontMeasure((font) => {
      asked.push(font);
      return font.includes("ufam-big") ? { ascent: 100, descent: 20 } : { ascent: 90, descent: 22 };
    });
    try {
      assert.equal(baseOff("u:Big", true, false), 0.94);
      assert.equal(baseOff("u:Big", true, false), 0.94);
      assert.deepEqual(asked, ['bold 100px Helvetica, Arial, "Liberation Sans", sans-serif']);
      setFamilyLookup((fam) => (fam === "Big" ? "ufam-big" : null)); // the registry learnt the family
      assert.equal(baseOff("u:Big", true, false), 1);
      assert.equal(baseOff("u:Big", false, true), 1);
      assert.equal(asked.length, 3);
      assert.match(asked[2], /^italic 100px ufam-big, Helvetica/);
    } finally {
      setFamilyLookup(null);
      setFontMeasure(null);
      clearBaseOff();
    }
  });
});
