// Font keys: the name a text annotation gives its font ("helv", "times", "cour", or "u:" and a
// family), its label, its CSS family list on screen, its standard PDF faces, and the baseline
// fraction that puts line i of a text at y + f·size + 1.2·i·size on screen and in the PDF alike.
//
// Pure except for one measuring function: in a page it measures with a canvas, in Node (no canvas)
// the fallback metrics apply. User fonts plug in through `setFamilyLookup` (the registry's CSS
// family of a "u:" key); until then such a key shows with the Helvetica list.

const HELV_CSS = 'Helvetica, Arial, "Liberation Sans", sans-serif';

/** The standard keys: label, CSS family list, and the four PDF faces (regular, bold, italic, bold italic). */
const STD_FONTS = {
  helv: {
    label: "Helvetica",
    css: HELV_CSS,
    faces: ["Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"],
  },
  times: {
    label: "Times",
    css: '"Times New Roman", Times, "Liberation Serif", serif',
    faces: ["Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"],
  },
  cour: {
    label: "Courier",
    css: '"Courier New", Courier, "Liberation Mono", monospace',
    faces: ["Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"],
  },
};

const STD_KEYS = Object.keys(STD_FONTS);

/** Key → label of the three standard keys. */
const STD_NAME = Object.fromEntries(STD_KEYS.map((k) => [k, STD_FONTS[k].label]));

/** Key → the standard 14 faces, indexed by (bold ? 1 : 0) + (italic ? 2 : 0). */
const FN = Object.fromEntries(STD_KEYS.map((k) => [k, STD_FONTS[k].faces]));

const USER_PREFIX = "u:";

// Metrics of a 100 px font when the canvas reports none (and in Node): a fraction of 0.94.
const FALLBACK_ASCENT = 90;
const FALLBACK_DESCENT = 22;

function isStdKind(kind) {
  return Object.hasOwn(STD_FONTS, kind);
}

/** The family of a "u:" key, or null for any other key. */
function userFamily(kind) {
  return typeof kind === "string" && kind.startsWith(USER_PREFIX) ? kind.slice(USER_PREFIX.length) : null;
}

/** The standard key a key is written with when it has no face of its own: itself, else "helv". */
function stdKind(kind) {
  return isStdKind(kind) ? kind : "helv";
}

/** The standard 14 face name for a key and style; any key that is not standard counts as "helv". */
function stdFace(kind, bold, italic) {
  return FN[stdKind(kind)][(bold ? 1 : 0) + (italic ? 2 : 0)];
}

// The registry's CSS family for a user family, or null; set by the fonts module.
let familyCss = () => null;

/**
 * Plugs in the font registry: `lookup(family)` answers the CSS family under which that family is
 * shown, or null when the registry has none. Empties the baseline cache.
 */
function setFamilyLookup(lookup) {
  familyCss = typeof lookup === "function" ? lookup : () => null;
  clearBaseOff();
}

function fontLabel(kind) {
  const fam = userFamily(kind);
  if (fam !== null) return fam;
  return STD_NAME[kind] || STD_NAME.helv;
}

/** The CSS font-family list of a key. */
function cssFont(kind) {
  if (isStdKind(kind)) return STD_FONTS[kind].css;
  const fam = userFamily(kind);
  const css = fam !== null ? familyCss(fam) : null;
  return css ? `${css}, ${HELV_CSS}` : HELV_CSS;
}

/** The canvas font shorthand measured for a key and style. */
function canvasFont(kind, bold, italic) {
  return `${italic ? "italic " : ""}${bold ? "bold " : ""}100px ${cssFont(kind)}`;
}

/**
 * Baseline fraction from the ascent and descent of a 100 px font: half the leading of a 120 px
 * line box, plus the ascent, over 100.
 */
function baseFraction(ascent, descent) {
  const ok = Number.isFinite(ascent) && ascent > 0 && Number.isFinite(descent);
  const a = ok ? ascent : FALLBACK_ASCENT;
  const d = ok ? descent : FALLBACK_DESCENT;
  return ((120 - (a + d)) / 2 + a) / 100;
}

// (font shorthand) → {ascent, descent} or null. Replaced by the canvas measure below in a page.
let measure = () => null;
const baseCache = new Map();

/** Replaces the measuring function (tests, or another canvas). Empties the cache. */
function setFontMeasure(fn) {
  measure = typeof fn === "function" ? fn : () => null;
  clearBaseOff();
}

/** Forgets every cached fraction: call it whenever the font registry changes. */
function clearBaseOff() {
  baseCache.clear();
}

/** Distance from the top of a 1.2·size line box to the baseline, over the size. Cached per key and style. */
function baseOff(kind, bold, italic) {
  const key = `${kind}|${bold ? 1 : 0}|${italic ? 1 : 0}`;
  let f = baseCache.get(key);
  if (f === undefined) {
    let m = null;
    try {
      m = measure(canvasFont(kind, bold, italic));
    } catch {
      m = null; // a canvas that cannot measure gives the fallback metrics
    }
    f = baseFraction(m?.ascent, m?.descent);
    baseCache.set(key, f);
  }
  return f;
}

// In a page: measure "Hx" on a canvas, as the text boxes on screen are laid out by the same fonts.
function canvasMeasure() {
  let ctx = null;
  return (font) => {
    if (!ctx) {
      const cv =
        typeof OffscreenCanvas === "function" ? new OffscreenCanvas(8, 8) : globalThis.document.createElement("canvas");
      ctx = cv.getContext("2d");
    }
    ctx.font = font;
    const m = ctx.measureText("Hx");
    return { ascent: m.fontBoundingBoxAscent, descent: m.fontBoundingBoxDescent };
  };
}

if (typeof OffscreenCanvas === "function" || typeof globalThis.document?.createElement === "function") {
  measure = canvasMeasure();
}

export {
  FN,
  STD_KEYS,
  STD_NAME,
  baseFraction,
  baseOff,
  canvasFont,
  clearBaseOff,
  cssFont,
  fontLabel,
  isStdKind,
  setFamilyLookup,
  setFontMeasure,
  stdFace,
  stdKind,
  userFamily,
};
