// The PDF writer: the document's bytes plus the user's annotations, images and form values in, the
// bytes of a new PDF out. Pure: no DOM and no pdf.js. pdf-lib comes in as `lib` (or the page's
// global `PDFLib`); page viewports come in as plain objects shaped like pdf.js's at scale 1
// (`rotation`, `convertToPdfPoint`), or are built here from each page's crop box and rotation
// with pdf.js's own arithmetic (`viewportFromPage`), so the writer runs in Node as it does in a page.
//
// Coordinates of the records are page units: points of the page as displayed (rotation and crop
// box applied), origin top-left, y down. Every point goes back to PDF space through the page's
// viewport, so a mark lands where it was on screen whatever the page's rotation.
//
// A step that fails rejects the whole build with an error naming the step (`e.step`): the caller
// never gets bytes that silently lost something the user entered.
import { baseOff, stdFace, stdKind, userFamily } from "./fontkeys.js";
import { evenGlyphs } from "./fontpad.js";

const LINE_H = 1.2; // line boxes are 1.2 × the size high, on screen and here
const MARK_W = 1.3; // thickness of underlines and strike-throughs
const UL_RISE = 0.8; // an underline runs this far above the bottom of its box
const HL_OPACITY = 0.85;
const DOT_DX = 0.01; // a one-point pen stroke gets a second point this far right: a round dot
const LETTER = [0, 0, 612, 792]; // pdf.js's page box when a page has no usable media box

// What each step is called in the message the user sees after "Impossible de générer le PDF : ".
const STEP_TEXT = {
  load: "lecture du document",
  fonts: "polices",
  annots: "annotation",
  images: "image",
  links: "liens et commentaires",
  form: "formulaire",
  save: "écriture du fichier",
};

/* ---------------------------------------------------------------------------------------------- */
/* Viewports: pdf.js's PageViewport arithmetic, for pages read by pdf-lib                          */
/* ---------------------------------------------------------------------------------------------- */

/** A rotation as pdf.js reads /Rotate: multiples of 90 only (else 0), brought into 0…270. */
function normRotation(r) {
  if (typeof r !== "number" || r % 90 !== 0) return 0;
  return ((r % 360) + 360) % 360;
}

function normRect(r) {
  return [Math.min(r[0], r[2]), Math.min(r[1], r[3]), Math.max(r[0], r[2]), Math.max(r[1], r[3])];
}

function hasArea(r) {
  return Boolean(r) && r[2] - r[0] > 0 && r[3] - r[1] > 0;
}

/** The intersection of two normalised rectangles, or null (`Util.intersect`). */
function intersectRects(a, b) {
  const x0 = Math.max(a[0], b[0]);
  const x1 = Math.min(a[2], b[2]);
  const y0 = Math.max(a[1], b[1]);
  const y1 = Math.min(a[3], b[3]);
  return x0 > x1 || y0 > y1 ? null : [x0, y0, x1, y1];
}

/**
 * The box pdf.js shows of a page, from its media box and crop box (arrays of four numbers, or
 * anything else when absent or broken): the crop box within the media box, the media box when they
 * do not overlap or the crop box is unusable, US Letter when the media box is unusable.
 */
function viewBoxOf(mediaBox, cropBox) {
  const usable = (r) => Array.isArray(r) && r.length === 4 && r.every((v) => typeof v === "number" && Number.isFinite(v));
  const media = usable(mediaBox) && hasArea(normRect(mediaBox)) ? normRect(mediaBox) : LETTER;
  const crop = usable(cropBox) && hasArea(normRect(cropBox)) ? normRect(cropBox) : media;
  if (crop === media || crop.every((v, i) => v === media[i])) return media;
  const box = intersectRects(crop, media);
  return hasArea(box) ? box : media;
}

/**
 * A viewport shaped like pdf.js's `page.getViewport({scale, rotation})` for a page showing
 * `viewBox` (x0, y0, x1, y1) with rotation `rotation`: same transform, size and conversions.
 */
function makeViewport({ viewBox, rotation = 0, userUnit = 1, scale = 1 }) {
  const s = scale * userUnit;
  const cx = (viewBox[2] + viewBox[0]) / 2;
  const cy = (viewBox[3] + viewBox[1]) / 2;
  const rot = ((rotation % 360) + 360) % 360;
  const [a, b, c, d] = { 0: [1, 0, 0, -1], 90: [0, 1, 1, 0], 180: [-1, 0, 0, 1], 270: [0, -1, -1, 0] }[rot] ?? [];
  if (a === undefined) throw new Error("rotation must be a multiple of 90 degrees");
  let offX, offY, width, height;
  if (a === 0) {
    offX = Math.abs(cy - viewBox[1]) * s;
    offY = Math.abs(cx - viewBox[0]) * s;
    width = (viewBox[3] - viewBox[1]) * s;
    height = (viewBox[2] - viewBox[0]) * s;
  } else {
    offX = Math.abs(cx - viewBox[0]) * s;
    offY = Math.abs(cy - viewBox[1]) * s;
    width = (viewBox[2] - viewBox[0]) * s;
    height = (viewBox[3] - viewBox[1]) * s;
  }
  const m = [a * s, b * s, c * s, d * s, offX - a * s * cx - c * s * cy, offY - b * s * cx - d * s * cy];
  return {
    viewBox: viewBox.slice(),
    userUnit,
    scale,
    rotation: rot,
    width,
    height,
    transform: m,
    convertToViewportPoint(x, y) {
      return [x * m[0] + y * m[2] + m[4], x * m[1] + y * m[3] + m[5]];
    },
    convertToPdfPoint(x, y) {
      const det = m[0] * m[3] - m[1] * m[2];
      return [
        (x * m[3] - y * m[2] + m[2] * m[5] - m[4] * m[3]) / det,
        (-x * m[1] + y * m[0] + m[4] * m[1] - m[5] * m[0]) / det,
      ];
    },
  };
}

/** A page attribute with inheritance from the page tree, looked up (pdf-lib). */
function inherited(page, lib, key) {
  const ctx = page.doc.context;
  return ctx.lookup(page.node.getInheritableAttribute(lib.PDFName.of(key)));
}

/** Plain numbers of a pdf-lib array (references followed), or null when it is not one. */
function numbersOf(obj, page, lib) {
  if (!(obj instanceof lib.PDFArray)) return null;
  const ctx = page.doc.context;
  return obj.asArray().map((v) => {
    const n = ctx.lookup(v);
    return n instanceof lib.PDFNumber ? n.asNumber() : NaN;
  });
}

/** The viewport at scale 1 that pdf.js gives a page, computed from the pdf-lib page. */
function viewportFromPage(page, lib = pdfLib()) {
  const media = numbersOf(inherited(page, lib, "MediaBox"), page, lib);
  const crop = numbersOf(inherited(page, lib, "CropBox"), page, lib);
  const rot = inherited(page, lib, "Rotate");
  const uu = page.doc.context.lookup(page.node.get(lib.PDFName.of("UserUnit")));
  const userUnit = uu instanceof lib.PDFNumber && uu.asNumber() > 0 ? uu.asNumber() : 1;
  return makeViewport({
    viewBox: viewBoxOf(media, crop),
    rotation: normRotation(rot instanceof lib.PDFNumber ? rot.asNumber() : 0),
    userUnit,
  });
}

/* ---------------------------------------------------------------------------------------------- */
/* Small pure pieces                                                                               */
/* ---------------------------------------------------------------------------------------------- */

function pdfLib(lib) {
  const L = lib || globalThis.PDFLib;
  if (!L) throw new Error("pdf-lib is not loaded");
  return L;
}

/** "#rrggbb" (the sign optional) → its three components in 0…1; anything else is black. */
function hexParts(h) {
  const m = /^#?([0-9a-f]{6})$/i.exec(typeof h === "string" ? h : "");
  if (!m) return [0, 0, 0];
  const v = parseInt(m[1], 16);
  return [(v >> 16) & 255, (v >> 8) & 255, v & 255].map((c) => c / 255);
}

/** A colour string as a pdf-lib RGB colour (black when it is not six hexadecimal digits). */
function hexRgb(h, lib = pdfLib()) {
  return lib.rgb(...hexParts(h));
}

const DROPPED_CHARS = /[\u200B-\u200F\u2028\u2029\uFEFF]/g;

/** The code points a pdf-lib font can encode, computed once per font object. */
function charSet(font) {
  if (!font._cs) font._cs = new Set(font.getCharacterSet());
  return font._cs;
}

/**
 * `s` reduced to what `font` can encode: no-break spaces become spaces, invisible marks go, and a
 * character the font lacks becomes the first letter of its decomposition ("é" → "e") when the font
 * has that, else "?". Each replaced character adds one to `stat.n`.
 */
function encText(font, s, stat) {
  const cs = charSet(font);
  let out = "";
  for (const ch of String(s).replace(/\u00A0/g, " ").replace(DROPPED_CHARS, "")) {
    if (cs.has(ch.codePointAt(0))) {
      out += ch;
      continue;
    }
    stat.n += 1;
    const base = ch.normalize("NFD")[0];
    out += base && cs.has(base.codePointAt(0)) ? base : "?";
  }
  return out;
}

/** The lines of a text record: no carriage returns, tabs as four spaces. */
function textLines(text) {
  return String(text ?? "")
    .replace(/\r/g, "")
    .replace(/\t/g, "    ")
    .split("\n");
}

/** The message to show after a build, or "" (fallback fonts win over replaced characters). */
function fontNotice(stat) {
  if (stat.fb > 0) {
    return "Une police ajoutée n'a pas pu être incorporée : la police standard la plus proche a été utilisée.";
  }
  const n = stat.n;
  if (!(n > 0)) return "";
  const many = n > 1;
  return (
    `${n} caractère${many ? "s" : ""} non pris en charge par la police ${many ? "ont" : "a"} été ` +
    `remplacé${many ? "s" : ""}. Ajoutez une police complète pour les conserver.`
  );
}

/** An error that rejects the build, naming the step (and what in it) that failed. */
function stepError(step, cause, detail = "") {
  const why = (cause && cause.message) || String(cause || "") || "erreur inconnue";
  const e = new Error(`${STEP_TEXT[step] || step}${detail ? `, ${detail}` : ""} : ${why}`, { cause });
  e.step = step;
  e.detail = detail;
  return e;
}

/* ---------------------------------------------------------------------------------------------- */
/* Geometry through a viewport                                                                     */
/* ---------------------------------------------------------------------------------------------- */

function finite(...vals) {
  return vals.every((v) => typeof v === "number" && Number.isFinite(v));
}

/** A point of the displayed page in PDF user space. */
function toPdf(vp, x, y) {
  if (!finite(x, y)) throw new Error("coordonnées invalides");
  return vp.convertToPdfPoint(x, y);
}

/** The axis-aligned PDF rectangle [x0, y0, x1, y1] of a box of the displayed page. */
function pdfRect(vp, x, y, w, h) {
  const [ax, ay] = toPdf(vp, x, y);
  const [bx, by] = toPdf(vp, x + w, y + h);
  return [Math.min(ax, bx), Math.min(ay, by), Math.max(ax, bx), Math.max(ay, by)];
}

/** The viewport's map to PDF space as [a, b, c, d, e, f]: (x, y) → (a·x + c·y + e, b·x + d·y + f). */
function pdfMatrix(vp) {
  const [e, f] = vp.convertToPdfPoint(0, 0);
  const [x1, y1] = vp.convertToPdfPoint(1, 0);
  const [x2, y2] = vp.convertToPdfPoint(0, 1);
  return [x1 - e, y1 - f, x2 - e, y2 - f, e, f];
}

/** PDF units per page unit (1 unless the page has a user unit, or the viewport a scale). */
function unitScale(m) {
  return Math.hypot(m[0], m[1]) || 1;
}

/** The viewport's rotation as one of 0, 90, 180, 270. */
function rotationOf(vp) {
  const quarter = Math.round((Number(vp.rotation) || 0) / 90);
  return (((quarter % 4) + 4) % 4) * 90;
}

/* ---------------------------------------------------------------------------------------------- */
/* Page content: our operators for a page, gathered as text and written as one stream at the end    */
/* ---------------------------------------------------------------------------------------------- */

/**
 * A number for a content stream: at most three decimals (a thousandth of a point), never an
 * exponent. Built from integers: turning doubles into text is the writer's hottest spot.
 */
function num(v) {
  if (!Number.isFinite(v)) throw new Error("coordonnées invalides");
  const r = Math.round(v * 1000);
  if (r === 0) return "0";
  const a = r < 0 ? -r : r;
  const whole = Math.floor(a / 1000);
  let frac = a - whole * 1000;
  let s = (r < 0 ? "-" : "") + whole;
  if (frac) {
    let digits = 3;
    while (frac % 10 === 0) {
      frac /= 10;
      digits -= 1;
    }
    s += "." + String(frac).padStart(digits, "0");
  }
  return s;
}

function rgbOps(h, op) {
  return `${hexParts(h).map((c) => num(c)).join(" ")} ${op}`;
}

/** cos and sin of a quarter-turn rotation, exactly. */
const TURN = { 0: [1, 0], 90: [0, 1], 180: [-1, 0], 270: [0, -1] };

/**
 * The page's own resources, copied before anything is added: pages often share one resource
 * dictionary, and names added for one page must not pile up in all of them.
 */
function ownResources(page, lib) {
  const ctx = page.doc.context;
  const res = ctx.lookup(page.node.getInheritableAttribute(lib.PDFName.of("Resources")));
  const mine = res instanceof lib.PDFDict ? res.clone(ctx) : ctx.obj({});
  for (const key of ["Font", "XObject", "ExtGState"]) {
    const sub = mine.lookup(lib.PDFName.of(key));
    if (sub instanceof lib.PDFDict) mine.set(lib.PDFName.of(key), sub.clone(ctx));
  }
  page.node.set(lib.PDFName.of("Resources"), mine);
}

const RES_PREFIX = { Font: "OF", XObject: "OIm", ExtGState: "OGS" };

/** The resource name of `ref` on this page, added once: `kind` is "Font", "XObject" or "ExtGState". */
function resName(pg, kind, ref, b) {
  let name = pg.names.get(ref);
  if (name) return name;
  const { lib } = b;
  if (!pg.res) {
    ownResources(pg.page, lib);
    pg.res = pg.page.node.Resources();
  }
  const key = lib.PDFName.of(kind);
  let dict = pg.res.lookup(key);
  if (!(dict instanceof lib.PDFDict)) {
    dict = b.doc.context.obj({});
    pg.res.set(key, dict);
  }
  let n = pg.names.size + 1;
  while (dict.has(lib.PDFName.of(RES_PREFIX[kind] + n))) n++;
  dict.set(lib.PDFName.of(RES_PREFIX[kind] + n), ref);
  name = "/" + RES_PREFIX[kind] + n;
  pg.names.set(ref, name);
  return name;
}

/** Writes one text line with its baseline origin at (x, y) PDF, turned by the page's rotation. */
function showText(pg, fontName, size, color, x, y, hex) {
  const [c, s] = TURN[pg.rot];
  pg.ops.push(
    `q BT ${fontName} ${num(size)} Tf ${rgbOps(color, "rg")} ${num(c)} ${num(s)} ${num(-s)} ${num(c)} ${num(x)} ${num(y)} Tm ${hex} Tj ET Q`,
  );
}

/** Draws the lines of a `text` record (or the text of an `edit`). */
async function drawTextRecord(a, pg, b) {
  const size = a.size;
  if (!finite(size) || size <= 0) throw new Error("taille de police invalide");
  const font = await fontFor(a, b);
  const f = baseOff(a.kind, a.bold, a.italic);
  const lines = textLines(a.text);
  let fontName = null;
  for (let i = 0; i < lines.length; i++) {
    const s = encText(font, lines[i], b.stat);
    if (!/\S/.test(s)) continue;
    fontName ??= resName(pg, "Font", font.ref, b);
    const [x, y] = toPdf(pg.vp, a.x, a.y + f * size + i * LINE_H * size);
    showText(pg, fontName, size * pg.k, a.color, x, y, font.encodeText(s).toString());
  }
}

/** A rectangle as on screen: the fill over the whole box, the border inside it. */
function drawRectRecord(a, pg) {
  const sw = finite(a.sw) && a.sw > 0 ? a.sw * pg.k : 0;
  const stroke = a.stroke && sw > 0 ? a.stroke : null;
  if (!a.fill && !stroke) return;
  const [x0, y0, x1, y1] = pdfRect(pg.vp, a.x, a.y, a.w, a.h);
  const inset = stroke ? Math.min(sw / 2, (x1 - x0) / 2, (y1 - y0) / 2) : 0;
  const box = [x0 + inset, y0 + inset, x1 - x0 - 2 * inset, y1 - y0 - 2 * inset].map(num).join(" ");
  const fill = a.fill ? `${rgbOps(a.fill, "rg")} ` : "";
  const border = stroke ? `${rgbOps(stroke, "RG")} ${num(sw)} w 0 j ` : "";
  pg.ops.push(`q ${fill}${border}${box} re ${a.fill && stroke ? "B" : a.fill ? "f" : "S"} Q`);
}

function drawMarkRecord(a, pg, b) {
  if (a.mode === "ul" || a.mode === "st") {
    const yy = a.mode === "ul" ? a.y + a.h - UL_RISE : a.y + a.h / 2;
    const [sx, sy] = toPdf(pg.vp, a.x, yy);
    const [ex, ey] = toPdf(pg.vp, a.x + a.w, yy);
    pg.ops.push(`q ${rgbOps(a.color, "RG")} ${num(MARK_W * pg.k)} w 0 J ${num(sx)} ${num(sy)} m ${num(ex)} ${num(ey)} l S Q`);
    return;
  }
  b.hlState ??= b.doc.context.register(
    b.doc.context.obj({ Type: "ExtGState", ca: HL_OPACITY, BM: "Multiply" }),
  );
  const gs = resName(pg, "ExtGState", b.hlState, b);
  const [x0, y0, x1, y1] = pdfRect(pg.vp, a.x, a.y, a.w, a.h);
  pg.ops.push(`q ${gs} gs ${rgbOps(a.color, "rg")} ${[x0, y0, x1 - x0, y1 - y0].map(num).join(" ")} re f Q`);
}

/** A pen stroke: one path through its points, round caps and joins (a lone point is a dot). */
function drawPenRecord(a, pg) {
  const pts = Array.isArray(a.pts) ? a.pts : [];
  if (!pts.length) return;
  const w = finite(a.w) && a.w > 0 ? a.w * pg.k : pg.k;
  const [ma, mb, mc, md, me, mf] = pg.m; // strokes have many points: the matrix, not a call per point
  let path = "";
  for (let i = 0; i < pts.length; i++) {
    const x = pts[i]?.[0];
    const y = pts[i]?.[1];
    path += `${num(ma * x + mc * y + me)} ${num(mb * x + md * y + mf)} ${i ? "l" : "m"} `;
  }
  if (pts.length === 1) {
    const [x, y] = pts[0];
    path += `${num(ma * x + mc * y + me + DOT_DX)} ${num(mb * x + md * y + mf)} l `;
  }
  pg.ops.push(`q ${rgbOps(a.color, "RG")} ${num(w)} w 1 J 1 j ${path}S Q`);
}

/** An image record, its picture embedded once per key. Answers false when its entry is gone. */
async function drawImageRecord(a, pg, b) {
  const entry = b.imgs[a.img];
  if (!entry || !entry.bytes) return false;
  if (!finite(a.w, a.h)) throw new Error("taille d'image invalide");
  let ref = b.images.get(a.img);
  if (!ref) {
    try {
      ref = await embedPicture(b.doc, entry, b.lib);
    } catch (e) {
      throw stepError("images", e, `« ${a.img} »`);
    }
    b.images.set(a.img, ref);
  }
  const name = resName(pg, "XObject", ref, b);
  const [x, y] = toPdf(pg.vp, a.x, a.y + a.h);
  const [c, s] = TURN[pg.rot];
  const w = a.w * pg.k;
  const h = a.h * pg.k;
  pg.ops.push(`q ${[w * c, w * s, -h * s, h * c, x, y].map(num).join(" ")} cm ${name} Do Q`);
  return true;
}

// Content streams shorter than this are stored as they are: starting a compressor costs more than
// the bytes it would save.
const PACK_MIN = 8192;
const ASCII = new TextEncoder();

/** Adds the page's gathered operators as one more content stream. */
function flushPage(pg, b) {
  if (!pg.ops.length) return;
  if (!pg.res) ownResources(pg.page, b.lib);
  pg.page.node.normalize(); // wraps the page's own content in q … Q, so a stray `cm` cannot move ours
  const raw = ASCII.encode(pg.ops.join("\n") + "\n"); // operators, numbers, names and hex strings only
  const ctx = b.doc.context;
  const stream = raw.length >= PACK_MIN ? ctx.flateStream(raw) : b.lib.PDFRawStream.of(ctx.obj({ Length: raw.length }), raw);
  pg.page.node.addContentStream(ctx.register(stream));
}

/* ---------------------------------------------------------------------------------------------- */
/* Pictures                                                                                        */
/* ---------------------------------------------------------------------------------------------- */

const hasStreams = () => typeof CompressionStream === "function" && typeof DecompressionStream === "function";

/** zlib-deflates bytes with the platform's own compressor (browser or Node), or answers null. */
async function deflate(bytes) {
  if (!hasStreams()) return null;
  const s = new Blob([bytes]).stream().pipeThrough(new CompressionStream("deflate"));
  return new Uint8Array(await new Response(s).arrayBuffer());
}

async function inflate(bytes) {
  const s = new Blob([bytes]).stream().pipeThrough(new DecompressionStream("deflate"));
  return new Uint8Array(await new Response(s).arrayBuffer());
}

const PNG_SIG = [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a];

const CRC_TABLE = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c;
});

/** CRC-32 of a PNG chunk's type and data. */
function crc32(bytes) {
  let c = -1;
  for (let i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
const PNG_CHANNELS = { 0: 1, 2: 3, 3: 1, 4: 2, 6: 4 }; // by colour type

/**
 * The header and joined image data of a PNG file. Throws when the file is not a whole, intact PNG
 * (structure and checksums): pdf-lib's decoder loops forever on a chunk that runs past the end, and
 * quietly draws a cut one.
 */
function readPng(bytes) {
  const bad = (why) => new Error(`PNG illisible (${why})`);
  if (!(bytes instanceof Uint8Array) || bytes.length < 8 || PNG_SIG.some((v, i) => bytes[i] !== v)) throw bad("signature");
  const dv = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const idat = [];
  let head = null;
  let ended = false;
  let extra = false; // a palette or a transparent colour: pdf-lib's own path handles those
  for (let p = 8; !ended; ) {
    if (p + 12 > bytes.length) throw bad("fin du fichier");
    const len = dv.getUint32(p);
    if (p + 12 + len > bytes.length) throw bad("fin du fichier");
    const type = String.fromCharCode(...bytes.subarray(p + 4, p + 8));
    const data = bytes.subarray(p + 8, p + 8 + len);
    if (crc32(bytes.subarray(p + 4, p + 8 + len)) !== dv.getUint32(p + 8 + len)) throw bad(`somme de contrôle ${type}`);
    if (type === "IHDR" && len >= 13) {
      head = { w: dv.getUint32(p + 8), h: dv.getUint32(p + 12), depth: data[8], ctype: data[9], interlace: data[12] };
    } else if (type === "IDAT") idat.push(data);
    else if (type === "tRNS" || type === "PLTE") extra = true;
    else if (type === "IEND") ended = true;
    p += 12 + len;
  }
  const channels = head && PNG_CHANNELS[head.ctype];
  if (!channels || !head.w || !head.h || ![1, 2, 4, 8, 16].includes(head.depth) || !idat.length) throw bad("en-tête");
  const all = new Uint8Array(idat.reduce((n, d) => n + d.length, 0));
  let off = 0;
  for (const d of idat) {
    all.set(d, off);
    off += d.length;
  }
  return { ...head, channels, extra, idat: all };
}

/** Bytes of filtered image data a PNG must inflate to (each row with its filter byte). */
function pngDataSize({ w, h, depth, channels, interlace }) {
  const rows = (pw, ph) => (pw && ph ? ph * (1 + Math.ceil((pw * channels * depth) / 8)) : 0);
  if (!interlace) return rows(w, h);
  // Adam7: seven passes over sub-grids starting at (x0, y0) every (dx, dy) pixels
  const passes = [[0, 0, 8, 8], [4, 0, 8, 8], [0, 4, 4, 8], [2, 0, 4, 4], [0, 2, 2, 4], [1, 0, 2, 2], [0, 1, 1, 2]];
  return passes.reduce((n, [x0, y0, dx, dy]) => n + rows(Math.ceil((w - x0) / dx), Math.ceil((h - y0) / dy)), 0);
}

/** Undoes the PNG row filters in place; `bpp` bytes a pixel. Answers the pixel rows, filter bytes gone. */
function unfilter(data, w, h, bpp) {
  const stride = w * bpp;
  const out = new Uint8Array(stride * h);
  for (let y = 0; y < h; y++) {
    const ft = data[y * (stride + 1)];
    const src = y * (stride + 1) + 1;
    const row = y * stride;
    const up = row - stride;
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? out[row + i - bpp] : 0;
      const u = y > 0 ? out[up + i] : 0;
      const c = i >= bpp && y > 0 ? out[up + i - bpp] : 0;
      let v = data[src + i];
      if (ft === 1) v += a;
      else if (ft === 2) v += u;
      else if (ft === 3) v += (a + u) >> 1;
      else if (ft === 4) {
        const pa = Math.abs(u - c);
        const pb = Math.abs(a - c);
        const pc = Math.abs(a + u - 2 * c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? u : c;
      } else if (ft !== 0) throw new Error("PNG : filtre inconnu");
      out[row + i] = v & 255;
    }
  }
  return out;
}

function imageStream(lib, ctx, dict, data) {
  return ctx.register(lib.PDFRawStream.of(ctx.obj({ Type: "XObject", Subtype: "Image", ...dict, Length: data.length }), data));
}

/**
 * A picture as an image XObject; answers its reference. A PNG must be intact (`readPng`); 8-bit
 * grey or RGB ones keep their compressed data as it is. The others must also inflate to the size
 * their header gives: with an alpha channel they are split into colour and soft mask with the
 * platform's own compressor, every other kind goes through pdf-lib, as JPEGs do.
 */
async function embedPicture(doc, entry, lib) {
  if (entry.type === "jpg") return (await doc.embedJpg(entry.bytes)).ref;
  const png = readPng(entry.bytes);
  const { w, h, channels } = png;
  const plain8 = png.depth === 8 && png.interlace === 0 && !png.extra && png.ctype !== 3;
  const ctx = doc.context;
  const colors = channels >= 3 ? 3 : 1;
  const space = colors === 3 ? "DeviceRGB" : "DeviceGray";
  if (plain8 && channels === colors) {
    const parms = ctx.obj({ Predictor: 15, Colors: colors, BitsPerComponent: 8, Columns: w });
    return imageStream(lib, ctx, { Width: w, Height: h, ColorSpace: space, BitsPerComponent: 8, Filter: "FlateDecode", DecodeParms: parms }, png.idat);
  }
  if (!hasStreams()) return (await doc.embedPng(entry.bytes)).ref;
  let raw;
  try {
    raw = await inflate(png.idat);
  } catch {
    raw = null;
  }
  if (!raw || raw.length !== pngDataSize(png)) throw new Error("PNG illisible (données de l'image)");
  if (!plain8) return (await doc.embedPng(entry.bytes)).ref;
  const px = unfilter(raw, w, h, channels);
  const color = new Uint8Array(w * h * colors);
  const alpha = new Uint8Array(w * h);
  let opaque = true;
  for (let i = 0, j = 0; i < w * h; i++) {
    for (let k = 0; k < colors; k++) color[j++] = px[i * channels + k];
    alpha[i] = px[i * channels + colors];
    if (alpha[i] !== 255) opaque = false;
  }
  const dict = { Width: w, Height: h, ColorSpace: space, BitsPerComponent: 8, Filter: "FlateDecode" };
  if (!opaque) {
    const maskDict = { Width: w, Height: h, ColorSpace: "DeviceGray", BitsPerComponent: 8, Filter: "FlateDecode" };
    dict.SMask = imageStream(lib, ctx, maskDict, await deflate(alpha));
  }
  return imageStream(lib, ctx, dict, await deflate(color));
}

/* ---------------------------------------------------------------------------------------------- */
/* Fonts                                                                                           */
/* ---------------------------------------------------------------------------------------------- */

async function standardFont(kind, bold, italic, b) {
  const face = stdFace(stdKind(kind), bold, italic);
  let font = b.fonts.get(face);
  if (!font) {
    try {
      font = await b.doc.embedFont(face);
    } catch (e) {
      throw stepError("fonts", e, face);
    }
    b.fonts.set(face, font);
  }
  return font;
}

const TAG_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

/**
 * The name of an embedded subset: six capitals, "+", and the PostScript name, so that readers and
 * tools know the file holds only some glyphs. Without a usable name the library names the font.
 */
function subsetName(ps) {
  const name = String(ps ?? "").replace(/[^A-Za-z0-9._-]/g, "");
  if (!name) return undefined;
  let tag = "";
  for (let i = 0; i < 6; i++) tag += TAG_LETTERS[Math.floor(Math.random() * 26)];
  return `${tag}+${name}`;
}

/**
 * The font of a text record. A "u:" key takes the face the registry picks (embedded once per
 * record id, as a subset); without fontkit, a face, or a usable file it counts one fallback and
 * is written in the standard face of the same style.
 */
async function fontFor(a, b) {
  const fam = userFamily(a.kind);
  if (fam === null) return standardFont(a.kind, a.bold, a.italic, b);
  if (b.fontkitOk && b.pickFont) {
    try {
      const ent = await b.pickFont(fam, Boolean(a.bold), Boolean(a.italic));
      if (ent && ent.bytes) {
        const key = "u" + ent.id;
        let font = b.fonts.get(key);
        if (!font) {
          font = await b.doc.embedFont(evenGlyphs(ent.bytes), { subset: true, customName: subsetName(ent.ps) });
          b.fonts.set(key, font);
        }
        return font;
      }
    } catch (e) {
      b.log("writer: font", fam, e);
    }
  }
  b.stat.fb += 1;
  return standardFont("helv", a.bold, a.italic, b);
}

/* ---------------------------------------------------------------------------------------------- */
/* Form values                                                                                     */
/* ---------------------------------------------------------------------------------------------- */

const hasValue = (v) => (Array.isArray(v) ? v.length > 0 : v !== undefined && v !== null && v !== "");

/**
 * The option text pdf-lib selects for an export value: pdf-lib names options by their display
 * text, the page by their export value.
 */
function optionText(field, value) {
  const hit = field.acroField.getOptions().find((o) => o.value.decodeText() === value);
  return hit ? (hit.display || hit.value).decodeText() : value;
}

/**
 * Selects export value(s) `v` in a list or combo box. Answers the export values when some differ
 * from their texts: pdf-lib then stores the texts, and the caller puts the export values back.
 */
function setChoice(field, v, lib) {
  const values = (Array.isArray(v) ? v : [v]).map(String);
  const texts = values.map((x) => optionText(field, x));
  const known = field.getOptions();
  const odd = texts.find((x) => !known.includes(x));
  // pdf-lib would quietly turn a closed list into an editable one to take an unknown value.
  if (odd !== undefined && !(field instanceof lib.PDFDropdown && field.isEditable())) {
    throw new Error(`la valeur « ${odd} » n'est pas dans la liste`);
  }
  field.select(Array.isArray(v) ? texts : texts[0]);
  return texts.some((t, i) => t !== values[i]) ? values : null;
}

/** Sets one field. Answers false when its kind takes no value, or export values to restore. */
function setField(field, v, lib) {
  if (field instanceof lib.PDFTextField) field.setText(String(v || ""));
  else if (field instanceof lib.PDFCheckBox) v ? field.check() : field.uncheck();
  else if (field instanceof lib.PDFRadioGroup) hasValue(v) && field.select(String(v));
  else if (field instanceof lib.PDFDropdown || field instanceof lib.PDFOptionList) {
    return hasValue(v) ? setChoice(field, v, lib) || true : true;
  } else return false;
  return true;
}

/** The field's /V back to export values, after its appearance was drawn from the texts. */
function putExportValues(field, values, lib) {
  const strs = values.map((x) => lib.PDFHexString.fromText(x));
  const V = strs.length === 1 ? strs[0] : field.acroField.dict.context.obj(strs);
  field.acroField.dict.set(lib.PDFName.of("V"), V);
}

/** Writes the form values; answers the names it could not place. Untouched when `fv` is empty. */
async function writeForm(fv, b) {
  const names = Object.keys(fv || {});
  if (!names.length) return [];
  const { lib } = b;
  const skipped = [];
  let form;
  try {
    form = b.doc.getForm();
  } catch (e) {
    throw stepError("form", e);
  }
  const exportsFix = [];
  for (const name of names) {
    const field = form.getFieldMaybe(name);
    if (!field) {
      // The field went with its page (page operations): there is nothing left to fill.
      skipped.push({ field: name, reason: "absent" });
      continue;
    }
    try {
      const done = setField(field, fv[name], lib);
      if (!done) skipped.push({ field: name, reason: "type" });
      else if (Array.isArray(done)) exportsFix.push([field, done]);
    } catch (e) {
      throw stepError("form", e, `champ « ${name} »`);
    }
  }
  try {
    form.updateFieldAppearances(await standardFont("helv", false, false, b));
    for (const [field, values] of exportsFix) putExportValues(field, values, lib);
  } catch (e) {
    throw stepError("form", e, "apparence des champs");
  }
  return skipped;
}

/* ---------------------------------------------------------------------------------------------- */
/* The build                                                                                       */
/* ---------------------------------------------------------------------------------------------- */

/**
 * Writes a new PDF.
 *
 * `input`:
 * - `bytes`: the document (not changed; a copy is loaded);
 * - `annots`: the annotation records in stacking order;
 * - `viewports`: per page (index = page − 1) a viewport at scale 1 with `rotation` and
 *   `convertToPdfPoint`; when the whole list is absent each page's own is computed here;
 * - `imgs`: image table, key → {bytes, type ("jpg" or PNG)};
 * - `fv`: form values by field name;
 * - `fontkit`, `pickFont(family, bold, italic)` → promise of {id, bytes, ps} or null: user fonts;
 * - `writeLinkNote(a, ctx)`: writes a `link` or `note` record as an annotation dictionary, with
 *   ctx = {doc, page, index, vp, lib, pdfRect}; may be async. Absent: such records are not written
 *   and are listed in `skipped`;
 * - `lib`: pdf-lib (default: the global `PDFLib`); `log`: where non-fatal troubles go.
 *
 * Answers {bytes, stat: {fb, n}, skipped: [{id|field, reason}]}; `fontNotice(stat)` is the message
 * to show. Rejects with an error carrying `step` when any step fails.
 */
async function writePdf(input) {
  const lib = pdfLib(input.lib);
  const log = input.log || ((...args) => console.warn(...args));
  const annots = input.annots || [];
  const skipped = [];

  let doc;
  try {
    const src = input.bytes instanceof Uint8Array ? input.bytes : new Uint8Array(input.bytes);
    doc = await lib.PDFDocument.load(src.slice()); // a copy: the document's bytes stay as loaded
  } catch (e) {
    throw stepError("load", e);
  }

  const b = {
    lib,
    doc,
    log,
    imgs: input.imgs || {},
    pickFont: input.pickFont || null,
    fontkitOk: false,
    fonts: new Map(),
    images: new Map(),
    stat: { fb: 0, n: 0 },
  };

  if (input.fontkit && annots.some((a) => (a.type === "text" || a.type === "edit") && userFamily(a.kind) !== null)) {
    try {
      doc.registerFontkit(input.fontkit);
      b.fontkitOk = true;
    } catch (e) {
      log("writer: fontkit", e);
    }
  }

  const pages = doc.getPages();
  const pageCtx = new Map();
  const pageOf = (n) => {
    if (pageCtx.has(n)) return pageCtx.get(n);
    const page = Number.isInteger(n) ? pages[n - 1] : undefined;
    const vp = page ? (input.viewports ? input.viewports[n - 1] : viewportFromPage(page, lib)) : undefined;
    const pg = page && vp ? { page, vp, index: n - 1, rot: rotationOf(vp), ops: [], names: new Map(), res: null } : null;
    if (pg) {
      pg.m = pdfMatrix(vp);
      pg.k = unitScale(pg.m);
    }
    pageCtx.set(n, pg);
    return pg;
  };

  for (const a of annots) {
    const pg = pageOf(a.n);
    if (!pg) {
      if (a.type !== "nolink") skipped.push({ id: a.id, reason: "page" });
      continue;
    }
    try {
      switch (a.type) {
        case "edit":
          drawRectRecord({ x: a.cx, y: a.cy, w: a.cw, h: a.ch, fill: a.bg || "#ffffff" }, pg);
          await drawTextRecord(a, pg, b);
          break;
        case "text":
          await drawTextRecord(a, pg, b);
          break;
        case "image":
          if (!(await drawImageRecord(a, pg, b))) skipped.push({ id: a.id, reason: "image" });
          break;
        case "rect":
          drawRectRecord(a, pg);
          break;
        case "hl":
          drawMarkRecord(a, pg, b);
          break;
        case "pen":
          drawPenRecord(a, pg);
          break;
        case "link":
        case "note":
          if (!input.writeLinkNote) {
            skipped.push({ id: a.id, reason: "linknote" });
            break;
          }
          try {
            await input.writeLinkNote(a, { doc, page: pg.page, index: pg.index, vp: pg.vp, lib, pdfRect });
          } catch (e) {
            throw stepError("links", e, `${a.type} page ${a.n}`);
          }
          break;
        default:
          break; // `nolink` markers and unknown types write nothing
      }
    } catch (e) {
      throw e.step ? e : stepError("annots", e, `${a.type} page ${a.n}`);
    }
  }

  try {
    for (const pg of pageCtx.values()) if (pg) flushPage(pg, b);
  } catch (e) {
    throw stepError("annots", e, "contenu des pages");
  }

  skipped.push(...(await writeForm(input.fv, b)));

  let out;
  try {
    out = await doc.save();
  } catch (e) {
    throw stepError("save", e);
  }
  return { bytes: out, stat: b.stat, skipped };
}

export {
  encText,
  fontNotice,
  hexParts,
  hexRgb,
  makeViewport,
  normRotation,
  pdfRect,
  textLines,
  viewBoxOf,
  viewportFromPage,
  writePdf,
};
