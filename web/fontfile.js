// What a font file says about itself, for the font registry: family, PostScript name, bold and
// italic, read with fontkit (handed in: the page loads it on demand, tests import it).
//
// Pure: no DOM. The browser font face that shows the font is made by the page module.

import { userCssFamily } from "./fontmatch.js";

const BOLD_WORDS = /bold|black|heavy|demi/i;
const ITALIC_WORDS = /italic|oblique/i;
const BOLD_WEIGHT = 600;
const DEFAULT_WEIGHT = 400;

/** Bold and italic from a font's style names (subfamily, PostScript name…) and its weight class. */
function styleFlags(names, weight = DEFAULT_WEIGHT) {
  const words = names.filter((n) => typeof n === "string").join(" ");
  const w = Number.isFinite(weight) ? weight : DEFAULT_WEIGHT;
  return { bold: BOLD_WORDS.test(words) || w >= BOLD_WEIGHT, italic: ITALIC_WORDS.test(words) };
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError("font bytes expected");
}

function withoutExtension(fileName) {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 ? fileName.slice(0, dot) : fileName;
}

// A font's name table may be missing or broken (fonts embedded in PDFs are often stripped):
// such a name is simply absent.
function nameOf(font, read) {
  try {
    const v = read(font);
    return typeof v === "string" ? v.trim() : "";
  } catch {
    return "";
  }
}

/** Parses font bytes; a collection gives its first font. Throws when fontkit cannot read them. */
function openFont(bytes, fontkit, fileName = "") {
  let font;
  try {
    font = fontkit.create(asBytes(bytes));
    if (font && Array.isArray(font.fonts)) font = font.fonts[0];
  } catch (e) {
    throw new Error(`unreadable font${fileName ? ` ${fileName}` : ""}: ${e.message}`, { cause: e });
  }
  if (!font) throw new Error(`unreadable font${fileName ? ` ${fileName}` : ""}: empty collection`);
  return font;
}

/**
 * The facts a registry entry takes from a font file: `family` (else the file name without its
 * extension), `ps` (the PostScript name, else the file name), `bold` and `italic`.
 * Throws when the bytes are not a font fontkit reads.
 */
function fontFacts(bytes, fileName, fontkit) {
  const file = String(fileName ?? "");
  const font = openFont(bytes, fontkit, file);
  const family = nameOf(font, (f) => f.familyName) || withoutExtension(file);
  const ps = nameOf(font, (f) => f.postscriptName) || file;
  const sub = nameOf(font, (f) => f.subfamilyName);
  let weight = DEFAULT_WEIGHT;
  try {
    weight = font["OS/2"]?.usWeightClass ?? DEFAULT_WEIGHT;
  } catch {
    weight = DEFAULT_WEIGHT; // no readable OS/2 table
  }
  return { family, ps, ...styleFlags([sub, ps], weight) };
}

function psRegistered(ps, fonts) {
  return fonts.some((e) => e.ps === ps);
}

/**
 * The fields of a new registry entry for font bytes (`family`, `ps`, `bold`, `italic`, `cssFam`),
 * or null when the registry already holds a font of that PostScript name.
 * Throws when the bytes are not a font fontkit reads.
 */
function fontEntryFacts(bytes, fileName, fontkit, fonts) {
  const facts = fontFacts(bytes, fileName, fontkit);
  if (psRegistered(facts.ps, fonts)) return null;
  return { ...facts, cssFam: userCssFamily(facts.family) };
}

export { asBytes, fontEntryFacts, fontFacts, psRegistered, styleFlags };
