// Text groups: pdf.js text items merged into runs of text on one line in one font, and the small
// facts about fonts that place them on screen. Everything here is pure (no DOM, no pdf.js import):
// the page-level wrappers pass in the text content, the viewport transform, the font objects and the
// annotation list, and keep the results in the page record.
//
// Coordinates are page units at scale 1: origin at the top-left corner of the displayed page, y down.

// Limits on the font metrics that styles report; Type 3 fonts (browser print-outs) report none.
const ASC_DEFAULT = 0.85;
const DESC_DEFAULT = -0.2;

// Two positions closer than this (page units) name the same group; see `findEdit`.
const SAME_SPOT = 0.6;

const HORIZONTAL = 0.001;

/** pdf.js's matrix product (`Util.transform`): m1 applied after m2. */
function mulMatrix(m1, m2) {
  return [
    m1[0] * m2[0] + m1[2] * m2[1],
    m1[1] * m2[0] + m1[3] * m2[1],
    m1[0] * m2[2] + m1[2] * m2[3],
    m1[1] * m2[2] + m1[3] * m2[3],
    m1[0] * m2[4] + m1[2] * m2[5] + m1[4],
    m1[1] * m2[4] + m1[3] * m2[5] + m1[5],
  ];
}

function clampNum(v, lo, hi) {
  return Math.min(hi, Math.max(lo, v));
}

function isBlank(s) {
  return !s || !/\S/.test(s);
}

/**
 * Closest standard font kind ("helv", "times" or "cour") for a PDF font name and the CSS family
 * that pdf.js guessed for it. Either may be empty.
 */
function kindFrom(name, fam) {
  const n = String(name || "").toLowerCase();
  const f = String(fam || "").toLowerCase();
  if (/arial|helvet|sans|calibri|verdana|tahoma|segoe|roboto|inter|gothic|open ?sans|lato/.test(n)) return "helv";
  if (/mono|courier|consol|typewriter/.test(n) || f.includes("monospace")) return "cour";
  if (/times|georgia|garamond|palatino|minion|cambria|bookman|century|serif|roman|baskerville|didot/.test(n)) return "times";
  if (f.replace(/sans-serif/g, "").includes("serif")) return "times";
  return "helv";
}

/** One pdf.js text item placed on the page, or null when it cannot be placed. */
function placeItem(item, styles, vt) {
  if (isBlank(item.str) || !Array.isArray(item.transform)) return null;
  const m = mulMatrix(vt, item.transform);
  const x = m[4];
  const y = m[5];
  const size = Math.hypot(m[2], m[3]);
  if (!(size > 0.5) || !Number.isFinite(x) || !Number.isFinite(y)) return null;
  // Fonts with missing or broken metrics report no width: guess half an em a character.
  const w = Number.isFinite(item.width) && item.width > 0 ? item.width : size * 0.5 * [...item.str].length;
  const st = (styles && styles[item.fontName]) || {};
  const asc = clampNum(Number.isFinite(st.ascent) ? st.ascent : ASC_DEFAULT, 0.6, 1.1);
  const desc = clampNum(Number.isFinite(st.descent) ? st.descent : DESC_DEFAULT, -0.4, -0.05);
  return {
    str: item.str,
    x,
    y,
    w,
    size,
    ang: Math.atan2(m[1], m[0]),
    font: item.fontName,
    asc,
    desc,
    kind: kindFrom("", st.fontFamily),
    bold: false,
    italic: false,
    fname: "",
  };
}

/** Whether item `it` continues group `prev` on the same line in the same font. */
function continues(prev, it) {
  if (Math.abs(prev.ang) >= HORIZONTAL || Math.abs(it.ang) >= HORIZONTAL) return false;
  if (prev.font !== it.font) return false;
  if (Math.abs(prev.size - it.size) >= 0.6) return false;
  if (Math.abs(prev.y - it.y) >= 0.25 * it.size) return false;
  const gap = it.x - (prev.x + prev.w);
  return gap > -0.6 * it.size && gap < 0.9 * it.size;
}

function mergeInto(prev, it) {
  const gap = it.x - (prev.x + prev.w);
  const spaced = gap > 0.17 * it.size && !/\s$/.test(prev.str) && !/^\s/.test(it.str);
  prev.str += (spaced ? " " : "") + it.str;
  prev.w = Math.max(prev.w, it.x + it.w - prev.x);
}

/**
 * The text groups of a page from its pdf.js text content (`{items, styles}`) and the transform of
 * its viewport at scale 1, in content order. Items that cannot be placed (blank, not finite, size
 * 0.5 or less) are skipped. Only neighbours in content order merge. Never throws on odd items.
 */
function groupText(content, vt) {
  const items = (content && content.items) || [];
  const styles = (content && content.styles) || {};
  const groups = [];
  let prev = null;
  for (const item of items) {
    const it = placeItem(item, styles, vt);
    if (!it) continue;
    if (prev && continues(prev, it)) {
      mergeInto(prev, it);
    } else {
      groups.push(it);
      prev = it;
    }
  }
  for (const g of groups) g.str = g.str.trimEnd();
  return groups;
}

/**
 * What is known of a font: `font` is the page's font object for the identifier (null when the page
 * has not loaded it yet), `fam` the family that the page's text styles give for it. Answers
 * `{kind, bold, italic, name, known}`. A font object that cannot be read counts as unknown.
 */
function fontFacts(font, fam) {
  let known = false;
  let name = "";
  let bold = false;
  let italic = false;
  if (font && typeof font === "object") {
    try {
      name = typeof font.name === "string" ? font.name : "";
      bold = !!font.bold;
      italic = !!font.italic;
      known = true;
    } catch {
      name = "";
      bold = italic = known = false;
    }
  }
  if (/bold|black|heavy|semibold|demi/i.test(name)) bold = true;
  if (/italic|oblique/i.test(name)) italic = true;
  return { kind: kindFrom(name, fam), bold, italic, name, known };
}

/**
 * Completes the font fields (`kind`, `bold`, `italic`, `fname`) of `groups` in place, asking
 * `factsOf(fontId)` (typically `fontFacts` of the page's font object) once per font. Answers
 * `{complete, fonts}`: whether every font was known, and the facts by font identifier.
 */
function fillGroupFonts(groups, factsOf) {
  const fonts = new Map();
  for (const g of groups) {
    let f = fonts.get(g.font);
    if (!f) {
      f = factsOf(g.font);
      fonts.set(g.font, f);
    }
    g.kind = f.kind;
    g.bold = f.bold;
    g.italic = f.italic;
    g.fname = f.name;
  }
  let complete = true;
  for (const f of fonts.values()) if (!f.known) complete = false;
  return { complete, fonts };
}

/**
 * Placement of one text-layer span over group `g`, given the natural width of its text at font
 * size 1 in the screen font (`natW`). Answers the horizontal stretch and the CSS transform to apply
 * from the layer's top-left corner.
 */
function spanPlacement(g, natW) {
  const nat = natW * g.size;
  const stretch = nat > 0 ? clampNum(g.w / nat, 0.2, 5) : 1;
  const transform =
    `translate(${g.x}px, ${g.y}px) rotate(${g.ang}rad) ` +
    `translate(0px, ${-g.asc * g.size}px) scaleX(${stretch})`;
  return { stretch, transform };
}

/**
 * The fields an edit annotation must record about the group it replaces, so that `findEdit` finds
 * it again whatever later happens to the annotation's own `x` and `y` (dragging, alignment).
 */
function groupAnchor(g) {
  return { orig: g.str, gx: g.x, gy: g.y };
}

// Where the replaced group started. `gx` is recorded at creation; the cover never moves and starts
// 1.5 units left of the group, so it stands in for records made without `gx`.
function anchorX(a) {
  if (Number.isFinite(a.gx)) return a.gx;
  if (Number.isFinite(a.cx)) return a.cx + 1.5;
  return NaN;
}

/**
 * The edit annotation that replaces group `g` of page `n` in `annots`, or null: the first `edit`
 * of that page whose recorded text (`orig`) is the group's and whose recorded position (`gx`, and
 * `gy` when present) is within 0.6 of the group's. The annotation's current `x` and `y` play no part.
 */
function findEdit(annots, n, g) {
  for (const a of annots) {
    if (!a || a.type !== "edit" || a.n !== n || a.orig !== g.str) continue;
    if (!(Math.abs(anchorX(a) - g.x) <= SAME_SPOT)) continue;
    if (a.gy != null && !(Math.abs(a.gy - g.y) <= SAME_SPOT)) continue;
    return a;
  }
  return null;
}

/**
 * Searchable text of page `n`: each group's text (or the text of the edit that replaces it), joined
 * by one space, line breaks turned into spaces. Answers `{text, segs}` with one segment
 * `{g, start, len, ea}` per group: its index, where its text starts, its length, and whether the
 * text comes from an edit annotation.
 */
function corpusOf(groups, annots, n) {
  const edits = (annots || []).filter((a) => a && a.type === "edit" && a.n === n);
  const parts = [];
  const segs = [];
  let at = 0;
  groups.forEach((g, i) => {
    const ea = edits.length ? findEdit(edits, n, g) : null;
    const s = String(ea ? ea.text ?? "" : g.str).replace(/[\r\n]/g, " ");
    if (i > 0) at += 1;
    segs.push({ g: i, start: at, len: s.length, ea: !!ea });
    parts.push(s);
    at += s.length;
  });
  return { text: parts.join(" "), segs };
}

export { corpusOf, fillGroupFonts, findEdit, fontFacts, groupAnchor, groupText, kindFrom, mulMatrix, spanPlacement };
