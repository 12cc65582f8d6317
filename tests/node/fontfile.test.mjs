// What fontkit reads from real font files for the registry, on Debian's fonts, the shipped built-in
// files, and small variants made from them (a weight class, a stripped name table, a collection).
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, join } from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { fontEntryFacts, fontFacts, styleFlags } from "../../web/fontfile.js";
import { BUNDLED, BUNDLED_STYLES } from "../../web/fontmatch.js";

const require = createRequire(import.meta.url);
const fontkit = require("@pdf-lib/fontkit");
const ROOT = join(dirname(fileURLToPath(import.meta.url)), "../..");
const DEB = "/usr/share/fonts/truetype";
const NM = join(ROOT, "node_modules");
const read = (p) => new Uint8Array(readFileSync(p));

const CARLITO_BI = `${DEB}/crosextra/Carlito-BoldItalic.ttf`;
const CARLITO_R = `${DEB}/crosextra/Carlito-Regular.ttf`;

// --- Variants of real fonts, made by editing the table directory of an sfnt file.

const u16 = (b, at) => (b[at] << 8) | b[at + 1];
const u32 = (b, at) => ((b[at] << 24) >>> 0) + (b[at + 1] << 16) + (b[at + 2] << 8) + b[at + 3];
const put16 = (b, at, v) => b.set([v >> 8, v & 255], at);
const put32 = (b, at, v) => b.set([v >>> 24, (v >> 16) & 255, (v >> 8) & 255, v & 255], at);

// Table records of a font whose directory starts at `base`: {tag, at (of the record), offset}.
function tables(b, base = 0) {
  const out = [];
  for (let i = 0; i < u16(b, base + 4); i++) {
    const at = base + 12 + 16 * i;
    out.push({ tag: String.fromCharCode(...b.subarray(at, at + 4)), at, offset: u32(b, at + 8) });
  }
  return out;
}

function withWeight(bytes, weight) {
  const b = bytes.slice();
  put16(b, tables(b).find((t) => t.tag === "OS/2").offset + 4, weight);
  return b;
}

function withoutNames(bytes) {
  const b = bytes.slice();
  b.set([120], tables(b).find((t) => t.tag === "name").at); // "name" → "xame"
  return b;
}

// A TrueType collection of whole fonts; its table offsets count from the start of the file.
function collection(fonts) {
  const head = 12 + 4 * fonts.length;
  const bases = [];
  let size = head;
  for (const f of fonts) {
    bases.push(size);
    size += Math.ceil(f.length / 4) * 4;
  }
  const b = new Uint8Array(size);
  b.set([0x74, 0x74, 0x63, 0x66]); // "ttcf"
  put32(b, 4, 0x00010000);
  put32(b, 8, fonts.length);
  fonts.forEach((f, i) => {
    put32(b, 12 + 4 * i, bases[i]);
    b.set(f, bases[i]);
    for (const t of tables(b, bases[i])) put32(b, t.at + 8, t.offset + bases[i]);
  });
  return b;
}

describe("facts of real font files", () => {
  const cases = [
    // file → family, ps, bold, italic
    [CARLITO_BI, "Carlito", "Carlito-BoldItalic", true, true],
    [CARLITO_R, "Carlito", "Carlito", false, false],
    [`${DEB}/dejavu/DejaVuSans.ttf`, "DejaVu Sans", "DejaVuSans", false, false],
    [`${DEB}/dejavu/DejaVuSans-Oblique.ttf`, "DejaVu Sans", "DejaVuSans-Oblique", false, true],
    [`${DEB}/dejavu/DejaVuSerif-Bold.ttf`, "DejaVu Serif", "DejaVuSerif-Bold", true, false],
    // Italic only by its subfamily: the PostScript name says "-It".
    [`${NM}/source-sans/TTF/SourceSans3-It.ttf`, "Source Sans 3", "SourceSans3-It", false, true],
  ];
  for (const [path, family, ps, bold, italic] of cases) {
    test(path.split("/").pop(), () => {
      assert.deepEqual(fontFacts(read(path), "fichier.ttf", fontkit), { family, ps, bold, italic });
    });
  }

  test("a weight class of 600 or more is bold whatever the names say", () => {
    const regular = read(CARLITO_R);
    for (const [weight, bold] of [
      [599, false],
      [600, true],
      [900, true],
    ])
      assert.equal(fontFacts(withWeight(regular, weight), "x.ttf", fontkit).bold, bold, String(weight));
  });

  test("without a name table the file name stands in", () => {
    const facts = fontFacts(withoutNames(read(CARLITO_BI)), "Police inconnue.v2.ttf", fontkit);
    // Bold still comes from the weight class; italic had only the names to go by.
    assert.deepEqual(facts, { family: "Police inconnue.v2", ps: "Police inconnue.v2.ttf", bold: true, italic: false });
  });

  test("a collection gives its first font", () => {
    const ttc = collection([read(`${DEB}/dejavu/DejaVuSans-Bold.ttf`), read(CARLITO_R)]);
    assert.deepEqual(fontFacts(ttc, "deux.ttc", fontkit), {
      family: "DejaVu Sans",
      ps: "DejaVuSans-Bold",
      bold: true,
      italic: false,
    });
  });

  test("bytes as an ArrayBuffer or as a view into a larger buffer", () => {
    const bytes = read(CARLITO_BI);
    const padded = new Uint8Array(bytes.length + 16);
    padded.set(bytes, 8);
    for (const b of [bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.length), padded.subarray(8, -8)])
      assert.equal(fontFacts(b, "x.ttf", fontkit).ps, "Carlito-BoldItalic");
  });

  test("bytes that are no font are refused with the file's name", () => {
    for (const bytes of [new Uint8Array(0), new TextEncoder().encode("%PDF-1.7\n".repeat(20))])
      assert.throws(() => fontFacts(bytes, "faux.ttf", fontkit), /unreadable font faux\.ttf/);
    assert.throws(() => fontFacts("pas des octets", "faux.ttf", fontkit), /unreadable font/);
  });
});

test("style words of computer fonts", () => {
  for (const [style, bold, italic] of [
    ["Regular", false, false],
    ["Semibold Italic", true, true],
    ["Black Oblique", true, true],
    ["Demi", true, false],
    ["Light", false, false],
  ])
    assert.deepEqual(styleFlags([style]), { bold, italic }, style);
});

test("a PostScript name already registered is refused", () => {
  const bytes = read(CARLITO_BI);
  const fonts = [{ id: 1, family: "Carlito", ps: "Carlito-BoldItalic", bold: true, italic: true }];
  assert.equal(fontEntryFacts(bytes, "Carlito-BoldItalic.ttf", fontkit, fonts), null);
  // The same family in another face is welcome.
  assert.deepEqual(fontEntryFacts(read(CARLITO_R), "Carlito-Regular.ttf", fontkit, fonts), {
    family: "Carlito",
    ps: "Carlito",
    bold: false,
    italic: false,
    cssFam: "ufam-carlito",
  });
});

test("every shipped built-in file states its family and the style of its slot", () => {
  // The build's list of shipped files: prefix | Regular | Bold | Italic | BoldItalic | licence.
  const cmake = readFileSync(join(ROOT, "cmake/BundledFonts.cmake"), "utf8");
  const rows = new Map(
    [...cmake.matchAll(/^\s*"([A-Za-z0-9]+)\|([^"]+)"/gm)].map(([, prefix, rest]) => [
      prefix,
      rest
        .split("|")
        .slice(0, 4)
        .map((p) => p.replace("${_deb}", DEB).replace("${_nm}", NM)),
    ]),
  );
  assert.deepEqual([...rows.keys()], Object.values(BUNDLED));
  for (const [family, prefix] of Object.entries(BUNDLED)) {
    rows.get(prefix).forEach((path, i) => {
      const { bold, italic } = BUNDLED_STYLES[i];
      const facts = fontFacts(read(path), `${prefix}-${BUNDLED_STYLES[i].style}`, fontkit);
      assert.deepEqual([facts.family, facts.bold, facts.italic], [family, bold, italic], path);
    });
  }
});
