// Writer benchmark: `writePdf` (what "Enregistrer" runs) against a plain pdf-lib load-and-save of
// the same bytes, in the same process, on a generated 300-page PDF carrying 2,000 annotations of
// every drawn type and one picture used 50 times.
//
//   node bench/writer/bench.mjs [--runs N] [--alpha]
//
// The picture is an RGB PNG, whose compressed data goes into the PDF as it is; with --alpha it has
// an alpha channel, which has to be inflated and split into colour and mask.
// Files go to build/bench-writer/. Times are medians of N runs (default 5) after one warm-up run of
// each, the two alternating. Then the written file goes to the outside tools: `qpdf --check`,
// `pdfimages -list` (the picture must be one object) and `pdffonts` (each face one object).
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import * as PDFLib from "pdf-lib";
import { pngImage } from "../../tests/fixtures/writer/pdfs.mjs";
import { pdffontsList, pdfimagesList, qpdfCheck } from "../../tests/fixtures/writer/tools.mjs";
import { viewportFromPage, writePdf } from "../../web/writer.js";

globalThis.PDFLib = PDFLib;
const { PDFDocument, StandardFonts, degrees } = PDFLib;

const here = fileURLToPath(new URL(".", import.meta.url));
const out = join(here, "..", "..", "build", "bench-writer");
const runsArg = process.argv.indexOf("--runs");
const RUNS = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 5;
const ALPHA = process.argv.includes("--alpha");

const PAGES = 300;
const ANNOTS = 2000;
const PICTURE_USES = 50;

const WORDS = "le la les un une des facture montant total client date référence article quantité prix remise".split(" ");

function lcg(seed) {
  let s = seed;
  return () => (s = (s * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
}

/** 300 A4 pages of 45 lines of text, turned 0/90/180/270 in turn, saved as pdf-lib saves. */
async function makeInput() {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.TimesRoman);
  const rnd = lcg(7);
  for (let p = 0; p < PAGES; p++) {
    const page = doc.addPage([595, 842]);
    page.setRotation(degrees((p % 4) * 90));
    for (let l = 0; l < 45; l++) {
      const line = Array.from({ length: 12 }, () => WORDS[Math.floor(rnd() * WORDS.length)]).join(" ");
      page.drawText(line, { x: 50, y: 800 - l * 17, size: 11, font });
    }
  }
  return doc.save();
}

/** A 640 × 480 picture: gradients with a little noise, as a photo compresses (RGB, or RGBA with a soft edge). */
function makePicture() {
  const rnd = lcg(3);
  return pngImage(
    640,
    480,
    (x, y) => {
      const n = Math.floor(rnd() * 16);
      const rgb = [Math.floor((x * 239) / 640) + n, Math.floor((y * 239) / 480) + n, 120 + n];
      return ALPHA ? [...rgb, Math.min(255, x)] : rgb;
    },
    { channels: ALPHA ? 4 : 3 },
  );
}

const KINDS = ["helv", "times", "cour"];

/** 2,000 records spread over the pages: texts, edits, rectangles, the three marks, pen strokes, pictures. */
function makeAnnots() {
  const rnd = lcg(11);
  const types = ["text", "edit", "rect", "hl", "ul", "st", "pen"];
  const annots = [];
  for (let i = 0; i < ANNOTS; i++) {
    const n = (i % PAGES) + 1;
    const x = 40 + rnd() * 400;
    const y = 40 + rnd() * 600;
    const id = `a${i}`;
    if (i % (ANNOTS / PICTURE_USES) === 0) {
      annots.push({ id, type: "image", n, x, y, w: 120, h: 90, img: "photo" });
      continue;
    }
    const t = types[i % types.length];
    const style = { kind: KINDS[i % 3], bold: i % 5 === 0, italic: i % 7 === 0 };
    if (t === "text") {
      annots.push({ id, type: "text", n, x, y, size: 12, ...style, color: "#1a2230", text: "Montant révisé : 1 250,00 €\nTVA 20 %" });
    } else if (t === "edit") {
      annots.push({
        id, type: "edit", n, x, y, size: 11, ...style, color: "#000000", text: "Total 4 812,40 €",
        cx: x - 1, cy: y - 1, cw: 110, ch: 15, bg: "#ffffff", orig: "Total 4 182,40 €",
      });
    } else if (t === "rect") {
      annots.push({ id, type: "rect", n, x, y, w: 80, h: 40, fill: i % 2 ? "#ffffff" : null, stroke: "#1a2230", sw: 1.5 });
    } else if (t === "pen") {
      const pts = Array.from({ length: 40 }, (_, k) => [x + k * 3, y + 10 * Math.sin(k / 4)]);
      annots.push({ id, type: "pen", n, pts, color: "#d4380d", w: 2 });
    } else {
      annots.push({ id, type: "hl", n, x, y, w: 150, h: 14, color: "#ffe45c", mode: t === "hl" ? "hl" : t });
    }
  }
  return annots;
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

/** Wall time and the process's CPU time (user + system), which other loads on the machine disturb less. */
async function timeIt(fn) {
  const c0 = process.cpuUsage();
  const t0 = performance.now();
  const r = await fn();
  const ms = performance.now() - t0;
  const c = process.cpuUsage(c0);
  return { ms, cpu: (c.user + c.system) / 1000, r };
}

async function main() {
  mkdirSync(out, { recursive: true });
  const input = await makeInput();
  const picture = makePicture();
  const annots = makeAnnots();
  const imgs = { photo: { bytes: picture, type: "png" } };
  writeFileSync(join(out, "input.pdf"), input);

  // The page holds every page's viewport already (pdf.js made them to show the pages).
  const viewports = (await PDFDocument.load(input)).getPages().map((p) => viewportFromPage(p));
  const plain = async () => (await PDFDocument.load(new Uint8Array(input))).save();
  const ours = async () => (await writePdf({ bytes: input, annots, imgs, viewports })).bytes;

  await plain();
  await ours();
  const tPlain = [];
  const tOurs = [];
  let written;
  for (let i = 0; i < RUNS; i++) {
    tPlain.push(await timeIt(plain));
    const o = await timeIt(ours);
    tOurs.push(o);
    written = o.r;
  }
  writeFileSync(join(out, "written.pdf"), written);

  const wall = [median(tPlain.map((t) => t.ms)), median(tOurs.map((t) => t.ms))];
  const cpu = [median(tPlain.map((t) => t.cpu)), median(tOurs.map((t) => t.cpu))];
  const runs = (ts, k) => ts.map((t) => t[k].toFixed(0)).join(" ");
  const counts = {};
  for (const a of annots) counts[a.type === "hl" ? `hl/${a.mode}` : a.type] = (counts[a.type === "hl" ? `hl/${a.mode}` : a.type] || 0) + 1;

  console.log(`Node ${process.version}, ${RUNS} runs, medians`);
  console.log(`input: ${PAGES} pages, ${(input.length / 1e6).toFixed(2)} MB; picture 640 × 480 ${ALPHA ? "RGBA" : "RGB"} PNG, ${(picture.length / 1e3).toFixed(0)} kB`);
  console.log(`annotations: ${annots.length} (${Object.entries(counts).map(([k, v]) => `${k} ${v}`).join(", ")})`);
  console.log(`output: ${(written.length / 1e6).toFixed(2)} MB`);
  console.log(`                           wall ms (runs)              CPU ms (runs)`);
  console.log(`plain pdf-lib load + save: ${wall[0].toFixed(0)} (${runs(tPlain, "ms")})   ${cpu[0].toFixed(0)} (${runs(tPlain, "cpu")})`);
  console.log(`writePdf:                  ${wall[1].toFixed(0)} (${runs(tOurs, "ms")})   ${cpu[1].toFixed(0)} (${runs(tOurs, "cpu")})`);
  console.log(`ratio: wall ${(wall[1] / wall[0]).toFixed(2)}, CPU ${(cpu[1] / cpu[0]).toFixed(2)} (goal: at most 2)`);

  const check = qpdfCheck(written);
  console.log(`qpdf --check: ${check.ok ? "clean" : "NOT CLEAN\n" + check.out}`);
  const list = pdfimagesList(written);
  const images = list.filter((r) => r.type === "image");
  const imageObjects = new Set(images.map((r) => r.object));
  const masks = new Set(list.filter((r) => r.type === "smask").map((r) => r.object));
  console.log(`pdfimages -list: ${images.length} uses, ${imageObjects.size} image object(s), ${masks.size} soft mask object(s)`);
  const before = countBy(pdffontsList(input).map((f) => f.name));
  const after = countBy(pdffontsList(written).map((f) => f.name));
  const added = Object.entries(after).map(([name, k]) => [name, k - (before[name] || 0)]).filter(([, k]) => k > 0);
  const twice = added.filter(([, k]) => k > 1);
  console.log(`pdffonts: ${added.length} faces added, ${twice.length ? `embedded more than once: ${twice.join(" ")}` : "each once"}`);
  const masksOk = masks.size === (ALPHA ? 1 : 0);
  if (!check.ok || imageObjects.size !== 1 || images.length !== PICTURE_USES || !masksOk || twice.length) process.exitCode = 1;
}

function countBy(xs) {
  const m = {};
  for (const x of xs) m[x] = (m[x] || 0) + 1;
  return m;
}

await main();
