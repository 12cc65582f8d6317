// Font matching on real PDF font names (a table, and what pdf.js reports for corpus files),
// look-alikes, the face picked for embedding and the names user fonts are kept under.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import {
  BUNDLED,
  BUNDLE_AL,
  bundledFiles,
  bundledFor,
  findUserFamily,
  isBundledFam,
  matchKind,
  normKey,
  parseFontName,
  pickFont,
  safeFile,
  userCssFamily,
  userFamilies,
} from "../../web/fontmatch.js";
import { fontFacts as pdfFontFacts } from "../../web/textgroups.js";
import { CORPUS, openPdf, pageText } from "../fixtures/text/pdfjs-node.mjs";

let nextId = 1;
const ent = (family, { bold = false, italic = false, bundled = false } = {}) => ({
  id: nextId++,
  family,
  ps: `${family}-${bold ? "B" : ""}${italic ? "I" : ""}`,
  bold,
  italic,
  bundled,
});
// The four faces of a built-in family, as the page registers them.
const builtIn = (fam) => bundledFiles(fam).map(({ bold, italic }) => ent(fam, { bold, italic, bundled: true }));

// matchKind with a registry, remembering which built-in families it asked to load.
function match(name, kind, fonts = []) {
  const wanted = [];
  const key = matchKind({ name, kind }, fonts, { want: (fam) => wanted.push(fam) });
  return { key, wanted };
}

describe("reading PDF font names", () => {
  const cases = [
    // raw name → family, key, bold, italic
    ["ABCDEF+Calibri-BoldItalic", "Calibri", "calibri", true, true],
    ["TimesNewRomanPS-BoldMT", "Times New Roman", "timesnewroman", true, false],
    ["TimesNewRomanPSMT", "Times New Roman", "timesnewroman", false, false],
    ["TimesNewRomanPS-ItalicMT", "Times New Roman", "timesnewroman", false, true],
    ["CourierNewPS-BoldItalicMT", "Courier New", "couriernew", true, true],
    ["ArialMT", "Arial", "arial", false, false],
    ["Arial,Bold", "Arial", "arial", true, false],
    ["Arial,BoldItalic", "Arial", "arial", true, true],
    ["CIDFont+F1", "CIDFont+F1", "cidfontf1", false, false],
    ["Calibri-Light", "Calibri", "calibri", false, false],
    ["BCDEEE+CalibriLight", "Calibri Light", "calibrilight", false, false],
    ["Segoe UI Semibold", "Segoe UI Semibold", "segoeuisemibold", true, false],
    ["MyriadPro-Black", "Myriad Pro", "myriadpro", true, false],
    ["Helvetica-Oblique", "Helvetica", "helvetica", false, true],
    ["Open_Sans-Italic", "Open Sans", "opensans", false, true],
    ["AAAAAA+NotoSansTC-DemiLight", "Noto Sans TC", "notosanstc", true, false],
    // Only six capitals and "+" make a subset tag.
    ["abcdef+Georgia", "abcdef+Georgia", "abcdefgeorgia", false, false],
    ["", "", "", false, false],
    [null, "", "", false, false],
  ];
  for (const [raw, family, key, bold, italic] of cases) {
    test(`${JSON.stringify(raw)} → ${family || "(empty)"}`, () => {
      assert.deepEqual(parseFontName(raw), { family, key, bold, italic });
    });
  }
});

test("normalised keys keep only a–z and 0–9", () => {
  for (const [s, k] of [
    ["Source Sans 3", "sourcesans3"],
    ["Times New Roman", "timesnewroman"],
    ["DejaVu_Sans-Mono", "dejavusansmono"],
    ["Éléphant Pro", "lphantpro"], // accented letters are dropped, not folded
    ["", ""],
    [undefined, ""],
  ])
    assert.equal(normKey(s), k, String(s));
});

describe("the built-in look-alike of a name", () => {
  test("a table of names", () => {
    for (const [key, fam] of [
      ["calibri", "Carlito"],
      ["calibrilight", "Carlito"], // prefix rule
      ["cambria", "Caladea"],
      ["dejavusansmono", "DejaVu Sans Mono"],
      ["segoeuisemibold", "Open Sans"], // prefix rule
      ["garamondpremrpro", "Liberation Serif"], // prefix rule
      ["sourcesanspro", "Source Sans 3"],
      ["latoblack", null], // "lato" is too short to be a prefix
      ["arial", null],
      ["helvetica", null],
      ["timesnewroman", null],
      ["couriernew", null],
      ["constructor", null],
      ["", null],
    ])
      assert.equal(bundledFor(key), fam, key);
  });

  test("every look-alike is a built-in family, and every built-in family stands for itself", () => {
    for (const [, fam] of BUNDLE_AL) assert.ok(isBundledFam(fam), fam);
    for (const fam of Object.keys(BUNDLED)) assert.equal(bundledFor(normKey(fam)), fam);
  });

  test("each built-in family has four files named prefix-style", () => {
    assert.equal(Object.keys(BUNDLED).length, 12);
    assert.deepEqual(
      bundledFiles("Source Sans 3").map((f) => [f.url, f.file, f.bold, f.italic]),
      [
        ["fonts/SourceSans3-Regular.ttf", "SourceSans3-Regular", false, false],
        ["fonts/SourceSans3-Bold.ttf", "SourceSans3-Bold", true, false],
        ["fonts/SourceSans3-Italic.ttf", "SourceSans3-Italic", false, true],
        ["fonts/SourceSans3-BoldItalic.ttf", "SourceSans3-BoldItalic", true, true],
      ],
    );
    assert.deepEqual(bundledFiles("Arial"), []);
    assert.equal(isBundledFam("toString"), false);
  });
});

describe("the key of an original PDF font", () => {
  test("with an empty registry: standard keys, and the look-alikes asked for", () => {
    for (const [name, kind, wanted] of [
      ["ABCDEF+Calibri-BoldItalic", "helv", ["Carlito"]],
      ["Calibri-Light", "helv", ["Carlito"]],
      ["CalibriLight", "helv", ["Carlito"]],
      ["Cambria,Bold", "times", ["Caladea"]],
      ["TimesNewRomanPS-BoldMT", "times", []],
      ["Arial,Bold", "helv", []],
      ["Helvetica", "helv", []],
      ["CourierNewPSMT", "cour", []],
      ["CIDFont+F1", "helv", []],
      ["", "times", []],
    ])
      assert.deepEqual(match(name, kind), { key: kind, wanted }, name);
  });

  test("once the look-alike is loaded it is the answer", () => {
    const fonts = builtIn("Carlito");
    for (const name of ["Calibri-Light", "ABCDEF+Calibri-BoldItalic", "CalibriLight", "Carlito"])
      assert.deepEqual(match(name, "helv", fonts), { key: "u:Carlito", wanted: [] }, name);
    // The page may say otherwise (a load it knows to be under way, say).
    assert.equal(matchKind({ name: "Calibri", kind: "helv" }, fonts, { loaded: () => false }), "helv");
  });

  test("an added family wins by the same key or one key starting the other", () => {
    const fonts = [...builtIn("Liberation Serif"), ent("Garamond Premier Pro"), ent("Arial", { bold: true })];
    for (const [name, kind, key, wanted] of [
      ["GaramondPremierPro-Bold", "times", "u:Garamond Premier Pro", []],
      ["Garamond", "times", "u:Garamond Premier Pro", []],
      ["GaramondPremrPro", "times", "u:Liberation Serif", []],
      ["Arial,Bold", "helv", "u:Arial", []],
      ["ArialMT", "helv", "u:Arial", []],
      ["Ari", "helv", "helv", []], // too short to match by its start
      ["TimesNewRomanPSMT", "times", "times", []],
    ])
      assert.deepEqual(match(name, kind, fonts), { key, wanted }, name);
  });

  test("a name that is exactly a built-in family never takes a longer or shorter cousin", () => {
    const sans = builtIn("DejaVu Sans");
    assert.deepEqual(match("DejaVuSansMono", "cour", sans), { key: "cour", wanted: ["DejaVu Sans Mono"] });
    const both = [...sans, ...builtIn("DejaVu Sans Mono")];
    assert.equal(match("DejaVuSansMono-Bold", "cour", both).key, "u:DejaVu Sans Mono");
    assert.equal(match("DejaVuSans", "helv", both).key, "u:DejaVu Sans");
    assert.equal(match("Roboto-Regular", "helv", [ent("Roboto Condensed")]).key, "helv");
    // Other names still take the first family starting like them.
    assert.equal(match("DejaVuSansCondensed", "helv", both).key, "u:DejaVu Sans");
  });

  test("the first family in registry order wins among equals", () => {
    const fonts = [ent("Open Sans", { bundled: true }), ent("OpenSans")];
    assert.equal(findUserFamily("opensans", fonts), fonts[0]);
    assert.equal(findUserFamily("", fonts), null);
  });
});

describe("font names pdf.js reports for real PDFs", () => {
  // Per corpus file: PDF font name → key with an empty registry, built-in families asked for.
  const expected = {
    "pdfjs-mixedfonts.pdf": {
      Helvetica: ["helv", []],
      "Helvetica-Bold": ["helv", []],
      "Times-Roman": ["times", []],
      DejaVuSans: ["helv", ["DejaVu Sans"]],
      ArialUnicodeMS: ["helv", []],
    },
    "pdfjs-standard_fonts.pdf": {
      Helvetica: ["helv", []],
      "Helvetica-Bold": ["helv", []],
      "Helvetica-Oblique": ["helv", []],
      "Helvetica-BoldOblique": ["helv", []],
      Courier: ["cour", []],
      "Courier-Bold": ["cour", []],
      "Courier-Oblique": ["cour", []],
      "Courier-BoldOblique": ["cour", []],
      "Times-Roman": ["times", []],
      "Times-Bold": ["times", []],
      "Times-Italic": ["times", []],
      "Times-BoldItalic": ["times", []],
      Symbol: ["helv", []],
      ZapfDingbats: ["helv", []],
    },
    "pdfjs-Embedded_font.pdf": {
      "AAAAAA+NotoSansTC-DemiLight": ["helv", []],
    },
  };

  // Font name → facts, as the page reads them once the page's fonts are loaded.
  async function reportedFonts(file) {
    const pdf = await openPdf(`${CORPUS}/${file}`);
    const seen = new Map();
    try {
      for (let n = 1; n <= pdf.doc.numPages; n++) {
        const t = await pageText(pdf.doc, n, { fonts: true });
        for (const [id, style] of Object.entries(t.content.styles)) {
          const f = pdfFontFacts(t.fontObj(id), style.fontFamily);
          seen.set(f.name, f);
        }
      }
    } finally {
      await pdf.close();
    }
    return seen;
  }

  for (const [file, names] of Object.entries(expected)) {
    test(file, async () => {
      const seen = await reportedFonts(file);
      assert.deepEqual([...seen.keys()].sort(), Object.keys(names).sort());
      for (const [name, f] of seen) {
        const parsed = parseFontName(name);
        assert.equal(parsed.bold, f.bold, `${name} bold`);
        assert.equal(parsed.italic, f.italic, `${name} italic`);
        assert.deepEqual(match(name, f.kind), { key: names[name][0], wanted: names[name][1] }, name);
      }
      if (file === "pdfjs-mixedfonts.pdf")
        assert.equal(match("DejaVuSans", "helv", builtIn("DejaVu Sans")).key, "u:DejaVu Sans");
    });
  }
});

test("the face to embed: italic outranks bold, the first entry wins a tie", () => {
  const R = ent("Fam");
  const B = ent("Fam", { bold: true });
  const I = ent("Fam", { italic: true });
  const BI = ent("Fam", { bold: true, italic: true });
  const other = ent("Other", { bold: true, italic: true });
  for (const [fonts, bold, italic, want] of [
    [[other, R, B, I, BI], false, false, R],
    [[other, R, B, I, BI], true, false, B],
    [[other, R, B, I, BI], false, true, I],
    [[other, R, B, I, BI], true, true, BI],
    [[R, B], true, true, B],
    [[R, I], true, true, I],
    [[B, I], true, true, I],
    [[I, B], false, false, B], // the upright face, though not bold
    [[R, ent("Fam")], false, false, R], // a tie: the first
    [[other], false, false, null],
  ])
    assert.equal(pickFont("Fam", bold, italic, fonts), want, JSON.stringify([bold, italic]));
  assert.equal(pickFont("fam", false, false, [R]), null); // exactly that family
});

test("user families: sorted, each once, built-in ones left out", () => {
  const fonts = [
    ...builtIn("Carlito"),
    ent("Zapfino"),
    ent("Avenir", { bold: true }),
    ent("Avenir"),
    ent("Éclat"),
  ];
  assert.deepEqual(userFamilies(fonts), ["Avenir", "Éclat", "Zapfino"]);
  assert.deepEqual(userFamilies([]), []);
});

test("CSS families of user fonts", () => {
  assert.equal(userCssFamily("Garamond Premier Pro"), "ufam-garamondpremierpro");
  // Two families named in another script must not share one CSS family.
  assert.notEqual(userCssFamily("明朝"), userCssFamily("ゴシック"));
  assert.match(userCssFamily("明朝"), /^ufam-[a-z0-9-]+$/);
});

test("names user fonts are kept under", () => {
  const long = `${"Très long nom de police ".repeat(8)}.ttf`;
  for (const [name, want] of [
    ["Garamond Premier Pro (2).ttf", "Garamond Premier Pro (2).ttf"],
    ["Mon_fichier-v1.2.otf", "Mon_fichier-v1.2.otf"],
    ["Éclat Médium.ttf", "Éclat Médium.ttf"],
    ["../../etc/passwd", ".._.._etc_passwd"],
    ["C:\\Windows\\Fonts\\arial.ttf", "C__Windows_Fonts_arial.ttf"],
    ["a;b|c*d?e\"f'g<h>.ttf", "a_b_c_d_e_f_g_h_.ttf"],
    ["tab\there\n.ttf", "tab_here_.ttf"],
    ["emoji😀.ttf", "emoji_.ttf"],
    ["", ""],
  ])
    assert.equal(safeFile(name), want, name);
  const cut = safeFile(long);
  assert.equal([...cut].length, 120);
  assert.ok(cut.endsWith(".ttf"), cut);
  assert.ok(cut.startsWith("Très long nom de police Très"));
  assert.equal(safeFile("x".repeat(130)), "x".repeat(120));
});
