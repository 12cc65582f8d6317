// Text groups on what pdf.js really produces (generated fixtures and real third-party PDFs), the
// merge rules at their limits, font facts, finding the edit that replaces a group, and the corpus.
import assert from "node:assert/strict";
import { join } from "node:path";
import { before, describe, test } from "node:test";
import {
  corpusOf,
  fillGroupFonts,
  findEdit,
  fontFacts,
  groupAnchor,
  groupText,
  kindFrom,
  spanPlacement,
} from "../../web/textgroups.js";
import { FIXTURES } from "../fixtures/text/make-fixtures.mjs";
import { CORPUS, openPdf, pageText } from "../fixtures/text/pdfjs-node.mjs";

const close = (a, b, eps = 1e-6) => assert.ok(Math.abs(a - b) <= eps, `${a} ≠ ${b}`);
const strs = (groups) => groups.map((g) => g.str);

// Groups of page `n` of a PDF (bytes or path), with the page's fonts filled in unless `fonts` is false.
async function groupsOf(src, n = 1, withFonts = true) {
  const pdf = await openPdf(src);
  try {
    const t = await pageText(pdf.doc, n, { fonts: withFonts });
    const groups = groupText(t.content, t.vt);
    const fonts = fillGroupFonts(groups, (id) => fontFacts(t.fontObj(id), t.content.styles[id]?.fontFamily));
    return { groups, fonts, width: t.width, height: t.height };
  } finally {
    await pdf.close();
  }
}

describe("groups from pdf.js text content", () => {
  const made = {};
  before(async () => {
    for (const [name, make] of Object.entries(FIXTURES)) made[name] = await groupsOf(await make());
  });

  test("a bold word in a line gives three groups, the middle one bold", () => {
    const { groups } = made["bold-word"];
    assert.deepEqual(strs(groups), ["Le mot", "gras", "au milieu de la ligne."]);
    assert.deepEqual(
      groups.map((g) => g.bold),
      [false, true, false],
    );
    assert.equal(groups[1].fname, "Helvetica-Bold");
    // On one baseline, in page units from the top: 842 − 780.
    for (const g of groups) close(g.y, 62);
    close(groups[0].x, 50);
    assert.ok(groups[1].x > groups[0].x + groups[0].w);
  });

  test("kerning, kerned word spaces and overprinting stay in one group; wide gaps split", () => {
    assert.deepEqual(strs(made.kerned.groups), [
      "Wave To",
      "mot suivant encore",
      "abcdef", // pulled back by half an em: no space
      "abc def", // 0.6 em apart: merged with a space
      "ghi", // 1.5 em further: a group of its own
      "abcdefghi", // a second text object half an em over the first
    ]);
    const [, , pulled, , , over] = made.kerned.groups;
    // The width runs to the end of the last item, not the sum of the widths.
    close(pulled.w, 30.024, 1e-3);
    close(over.x, 50);
    close(over.w, 46.032, 1e-3);
  });

  test("rotated lines keep their angle and never merge", () => {
    const { groups } = made.rotated;
    assert.deepEqual(strs(groups), ["Ligne droite", "Vers le haut", "Vers le bas", "En biais"]);
    const angles = groups.map((g) => g.ang);
    close(angles[0], 0);
    close(angles[1], -Math.PI / 2); // upwards on screen, y growing down
    close(angles[2], Math.PI / 2);
    close(angles[3], -Math.PI / 6);
    close(groups[1].x, 300);
    close(groups[1].y, 442);
  });

  test("two columns 20 units apart in 10-unit text stay apart; out-of-order text is not joined", () => {
    assert.deepEqual(strs(made.columns.groups), [
      "Désignation",
      "Montant",
      "Location",
      "1 200,00 €",
      "Entretien",
      "80,00 €",
      "fin de ligne.",
      "Début de ligne,",
    ]);
  });

  test("text of size 0.4 gives no group; a Type 3 font without metrics gets 0.85 and −0.2", () => {
    const { groups, fonts } = made["odd-fonts"];
    assert.deepEqual(strs(groups), ["Visible", "aba"]);
    close(groups[0].asc, 0.9052734375); // Helvetica's own metrics
    assert.equal(groups[1].asc, 0.85);
    assert.equal(groups[1].desc, -0.2);
    assert.equal(fonts.complete, true);
  });

  test("a two-column paper: no group crosses the gutter; an italic word splits its line", async () => {
    const { groups } = await groupsOf(join(CORPUS, "pdfjs-tracemonkey.pdf"), 1, false);
    assert.equal(groups[0].str, "Trace-based Just-in-Time Type Specialization for Dynamic");
    close(groups[0].size, 17.9328);
    const body = groups.filter((g) => g.y > 340 && g.y < 730);
    assert.ok(body.length > 80);
    for (const g of body) assert.ok(g.x + g.w < 306 || g.x > 306, `${g.str} crosses the gutter`);
    const at = strs(groups).indexOf("identifies");
    assert.deepEqual(strs(groups).slice(at, at + 3), ["identifies", "hot", "(frequently executed) bytecode sequences, records"]);
    assert.notEqual(groups[at + 1].font, groups[at].font);
  });

  test("a rotated item among horizontal ones, and a page turned by /Rotate 90", async () => {
    const rot = await groupsOf(join(CORPUS, "pdfjs-rotated.pdf"));
    const turned = rot.groups.filter((g) => Math.abs(g.ang) > 0.001);
    assert.deepEqual(
      turned.map((g) => [g.str, Math.round(g.ang * 1e4) / 1e4]),
      [
        ["test", 1.5708],
        ["test", -0.7854],
      ],
    );
    // Letters stacked one under another are separate lines, not one word.
    assert.ok(strs(rot.groups).filter((s) => s.length === 1).length >= 4);

    const page = await groupsOf(join(CORPUS, "pdfjs-hello_world_rotated.pdf"));
    assert.equal(page.width, 792); // the displayed page is landscape
    assert.deepEqual(strs(page.groups), ["Hello world"]);
    const [g] = page.groups;
    close(Math.abs(g.ang), Math.PI / 2);
    assert.ok(g.x >= 0 && g.x <= page.width && g.y >= 0 && g.y <= page.height);
    assert.equal(g.bold, true); // Helvetica-Bold, known by its name
  });
});

describe("merge rules", () => {
  // Items as pdf.js gives them, in PDF space on a 842-high portrait page.
  const VT = [1, 0, 0, -1, 0, 842];
  const item = (str, x, { y = 700, size = 10, font = "f1", width = str.length * 5, rot = false } = {}) => ({
    str,
    width,
    fontName: font,
    transform: rot ? [0, size, -size, 0, x, y] : [size, 0, 0, size, x, y],
  });
  const STYLES = { f1: { ascent: 0.9, descent: -0.2, fontFamily: "sans-serif" }, f2: { fontFamily: "serif" } };
  const run = (items, styles = STYLES) => groupText({ items, styles }, VT);

  test("a second item joins the first by the gap, size, baseline and font rules", () => {
    // "abc" is 15 wide from x 0; the second item's placement decides. Size 10 unless said.
    const cases = [
      // [second item, expected strings]
      [item("def", 16), ["abcdef"]], // gap 0.1 × size: no space
      [item("def", 16.6), ["abcdef"]], // 0.16 × size
      [item("def", 16.8), ["abc def"]], // 0.18 × size
      [item("def", 23.9), ["abc def"]], // 0.89 × size
      [item("def", 24.1), ["abc", "def"]], // 0.91 × size
      [item("def", 9.1), ["abcdef"]], // overlapping by 0.59 × size
      [item("def", 8.9), ["abc", "def"]], // by 0.61 × size
      [item(" def", 18), ["abc def"]], // white space already at the joint
      [item("def", 16, { y: 702.4 }), ["abcdef"]], // baselines 0.24 × size apart
      [item("def", 16, { y: 702.6 }), ["abc", "def"]],
      [item("def", 16, { size: 10.5 }), ["abcdef"]],
      [item("def", 16, { size: 10.7 }), ["abc", "def"]],
      [item("def", 16, { font: "f2" }), ["abc", "def"]],
    ];
    cases.forEach(([second, want], i) => assert.deepEqual(strs(run([item("abc", 0), second])), want, `case ${i}`));
  });

  test("a prior item ending in white space gets no second space", () => {
    assert.deepEqual(strs(run([item("abc ", 0, { width: 20 }), item("def", 23)])), ["abc def"]);
  });

  test("three items merge into one group, compared with the merged group each time", () => {
    const [g] = run([item("Trois", 0, { width: 25 }), item("morceaux", 26, { width: 40 }), item("ici", 70, { width: 15 })]);
    assert.equal(g.str, "Troismorceaux ici");
    assert.equal(g.w, 85);
    assert.equal(g.x, 0);
  });

  test("the width grows only when an item reaches further", () => {
    const [g] = run([item("abcdef", 0, { width: 30 }), item("x", 25, { width: 2 })]);
    assert.equal(g.str, "abcdefx");
    assert.equal(g.w, 30);
  });

  test("rotated items never merge, however close", () => {
    const gs = run([item("Vers", 100, { rot: true, width: 20 }), item("le", 100.5, { rot: true, width: 10 })]);
    assert.deepEqual(strs(gs), ["Vers", "le"]);
  });

  test("blank items are skipped and the next item is compared with the last group", () => {
    assert.deepEqual(strs(run([item("abc", 0), item("", 15), item("   ", 15, { width: 15 }), item("def", 18)])), ["abc def"]);
  });

  test("items that cannot be placed are skipped", () => {
    const gs = run([
      item("tiny", 0, { size: 0.5 }),
      item("ok", 0, { size: 0.51, y: 600 }),
      { str: "nan", width: 5, fontName: "f1", transform: [10, 0, 0, 10, NaN, 600] },
      { str: "none", width: 5, fontName: "f1" },
    ]);
    assert.deepEqual(strs(gs), ["ok"]);
  });

  test("a missing or broken width counts half an em a character", () => {
    for (const width of [0, -3, NaN, undefined]) {
      const [g] = run([item("abcd", 0, { width })]);
      assert.equal(g.w, 20, `width ${width}`);
    }
  });

  test("ascent and descent: the style's when finite, limited; 0.85 and −0.2 otherwise", () => {
    const cases = [
      // [style, asc, desc]
      [{ ascent: 0.9, descent: -0.2 }, 0.9, -0.2],
      [{}, 0.85, -0.2],
      [{ ascent: null, descent: NaN }, 0.85, -0.2],
      [{ ascent: 2, descent: -1 }, 1.1, -0.4],
      [{ ascent: 0.3, descent: 0 }, 0.6, -0.05],
    ];
    for (const [style, asc, desc] of cases) {
      const [g] = run([item("abc", 0)], { f1: style });
      assert.deepEqual([g.asc, g.desc], [asc, desc], JSON.stringify(style));
    }
    const [g] = run([item("abc", 0, { font: "unknown" })]);
    assert.deepEqual([g.asc, g.desc, g.kind], [0.85, -0.2, "helv"]);
  });

  test("first guesses: kind from the style's family alone, not bold, not italic, no name", () => {
    const [a, b] = run([item("abc", 0), item("def", 0, { font: "f2", y: 600 })]);
    assert.deepEqual([a.kind, a.bold, a.italic, a.fname], ["helv", false, false, ""]);
    assert.equal(b.kind, "times");
  });

  test("white space at the end of a group is removed", () => {
    assert.deepEqual(strs(run([item("fin  ", 0, { width: 25 })])), ["fin"]);
  });
});

describe("font facts", () => {
  test("kindFrom: names first, then the family", () => {
    const cases = [
      // [name, family, kind]
      ["ArialMT", "", "helv"],
      ["BAAAAA+Helvetica-Bold", "serif", "helv"],
      ["OpenSans-Regular", "", "helv"],
      ["Open Sans", "", "helv"],
      ["DejaVuSansMono", "monospace", "helv"], // "sans" is tested first
      ["CourierNewPSMT", "", "cour"],
      ["Consolas", "", "cour"],
      ["CMTT9", "monospace", "cour"],
      ["TimesNewRomanPSMT", "", "times"],
      ["Georgia-Italic", "", "times"],
      ["CenturyGothic", "", "helv"], // "gothic" before "century"
      ["Type3", "serif", "times"],
      ["Type3", "sans-serif", "helv"],
      ["", "serif", "times"],
      ["", "", "helv"],
      ["Wingdings", undefined, "helv"],
    ];
    for (const [name, fam, want] of cases) assert.equal(kindFrom(name, fam), want, `${name} / ${fam}`);
  });

  test("fontFacts: the font object's flags, completed by its name", () => {
    const cases = [
      // [font object, family, expected]
      [null, "serif", { kind: "times", bold: false, italic: false, name: "", known: false }],
      [{ name: "Helvetica" }, "sans-serif", { kind: "helv", bold: false, italic: false, name: "Helvetica", known: true }],
      [{ name: "X", bold: true, italic: true }, "", { kind: "helv", bold: true, italic: true, name: "X", known: true }],
      [{ name: "Roboto-Black" }, "", { kind: "helv", bold: true, italic: false, name: "Roboto-Black", known: true }],
      [{ name: "Garamond-SemiboldOblique" }, "", { kind: "times", bold: true, italic: true, name: "Garamond-SemiboldOblique", known: true }],
      [{ name: "Futura-DemiItalic" }, "", { kind: "helv", bold: true, italic: true, name: "Futura-DemiItalic", known: true }],
      [{ name: "Inter-Heavy" }, "", { kind: "helv", bold: true, italic: false, name: "Inter-Heavy", known: true }],
      [{}, "monospace", { kind: "cour", bold: false, italic: false, name: "", known: true }],
    ];
    for (const [font, fam, want] of cases) assert.deepEqual(fontFacts(font, fam), want, JSON.stringify(font));
  });

  test("fontFacts: a font object that cannot be read counts as unknown", () => {
    const broken = {
      get name() {
        throw new Error("font data gone");
      },
    };
    assert.deepEqual(fontFacts(broken, "serif"), { kind: "times", bold: false, italic: false, name: "", known: false });
  });

  test("fillGroupFonts asks once per font and says whether every font was known", () => {
    const groups = [
      { font: "f1", str: "a" },
      { font: "f2", str: "b" },
      { font: "f1", str: "c" },
    ];
    const asked = [];
    const facts = { f1: fontFacts({ name: "Times-Bold" }, "serif"), f2: fontFacts(null, "monospace") };
    const r = fillGroupFonts(groups, (id) => (asked.push(id), facts[id]));
    assert.deepEqual(asked, ["f1", "f2"]);
    assert.equal(r.complete, false);
    assert.deepEqual(
      groups.map((g) => [g.kind, g.bold, g.fname]),
      [
        ["times", true, "Times-Bold"],
        ["cour", false, ""],
        ["times", true, "Times-Bold"],
      ],
    );
    assert.equal(fillGroupFonts(groups.slice(0, 1), (id) => facts[id]).complete, true);
  });
});

describe("text layer placement", () => {
  const g = { x: 50, y: 62, w: 40, size: 10, ang: 0, asc: 0.9 };

  test("the stretch makes the screen font's width match the group's, within 0.2–5", () => {
    const cases = [
      // [natural width at size 1, stretch]
      [4, 1],
      [5, 0.8],
      [40, 0.2], // limited
      [0.5, 5], // limited
      [0, 1], // nothing to measure
    ];
    for (const [nat, want] of cases) close(spanPlacement(g, nat).stretch, want);
  });

  test("the transform moves to the baseline start, turns, rises by the ascent, then stretches", () => {
    assert.equal(
      spanPlacement({ ...g, ang: -Math.PI / 2 }, 5).transform,
      `translate(50px, 62px) rotate(${-Math.PI / 2}rad) translate(0px, -9px) scaleX(0.8)`,
    );
  });
});

describe("the edit that replaces a group", () => {
  const g = { str: "Total : 120,00 €", x: 300, y: 500, w: 80, size: 10 };
  // An edit record as the builder makes it for `g`, with the group's position recorded.
  const edit = (over = {}) => ({
    id: "a1",
    type: "edit",
    n: 2,
    x: g.x,
    y: g.y - 8,
    cx: g.x - 1.5,
    cy: g.y - 9,
    cw: g.w + 3,
    ch: 11,
    text: "Total : 100,00 €",
    ...groupAnchor(g),
    ...over,
  });

  test("groupAnchor records the text and the baseline start of the group", () => {
    assert.deepEqual(groupAnchor(g), { orig: g.str, gx: 300, gy: 500 });
  });

  test("found by the recorded position, wherever the edit itself has been moved", () => {
    const cases = [
      // [label, edit, found?]
      ["as made", edit(), true],
      ["dragged away", edit({ x: 20, y: 700 }), true],
      ["right-aligned", edit({ x: g.x + g.w - 95 }), true],
      ["recorded position 0.5 off", edit({ gx: g.x + 0.5, gy: g.y - 0.5 }), true],
      ["recorded position 0.7 off", edit({ gx: g.x + 0.7 }), false],
      ["baseline 0.7 off", edit({ gy: g.y + 0.7 }), false],
      ["no recorded baseline", edit({ gy: undefined }), true],
      ["made without gx: the cover stands in", edit({ gx: undefined, x: 10 }), true],
      ["made without gx, cover elsewhere", edit({ gx: undefined, cx: 100 }), false],
      ["another text", edit({ orig: "Total : 12,00 €" }), false],
      ["another page", edit({ n: 3 }), false],
      ["a text box, not an edit", edit({ type: "text" }), false],
    ];
    for (const [label, a, found] of cases) assert.equal(findEdit([a], 2, g), found ? a : null, label);
  });

  test("the same words elsewhere on the page belong to another group", () => {
    const below = { ...g, y: 600 };
    const first = edit({ id: "a1" });
    const second = edit({ id: "a2", ...groupAnchor(below) });
    assert.equal(findEdit([first, second], 2, below), second);
    assert.equal(findEdit([second, first], 2, g), first);
  });
});

describe("searchable text of a page", () => {
  const groups = [
    { str: "Facture", x: 50, y: 60 },
    { str: "Total", x: 50, y: 500 },
    { str: "120,00 €", x: 300, y: 500 },
  ];

  test("groups joined by one space, one segment each", () => {
    const { text, segs } = corpusOf(groups, [], 1);
    assert.equal(text, "Facture Total 120,00 €");
    assert.deepEqual(segs, [
      { g: 0, start: 0, len: 7, ea: false },
      { g: 1, start: 8, len: 5, ea: false },
      { g: 2, start: 14, len: 8, ea: false },
    ]);
  });

  test("an edited group contributes its new text, an emptied one nothing; line breaks become spaces", () => {
    const annots = [
      { type: "edit", n: 1, x: 0, text: "Avoir\r\nn° 2", ...groupAnchor(groups[0]) },
      { type: "edit", n: 1, x: 999, text: "", ...groupAnchor(groups[2]) },
      { type: "edit", n: 2, x: 50, text: "autre page", ...groupAnchor(groups[1]) },
      { type: "text", n: 1, x: 50, y: 500, text: "pas une modification" },
    ];
    const { text, segs } = corpusOf(groups, annots, 1);
    assert.equal(text, "Avoir  n° 2 Total ");
    assert.deepEqual(
      segs.map((s) => [s.g, s.ea, text.slice(s.start, s.start + s.len)]),
      [
        [0, true, "Avoir  n° 2"],
        [1, false, "Total"],
        [2, true, ""],
      ],
    );
  });

  test("a page without groups has no text", () => {
    assert.deepEqual(corpusOf([], [], 1), { text: "", segs: [] });
  });
});

