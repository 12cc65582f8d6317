// Padding glyphs before subsetting: every glyph survives the subsetter, and fonts that need no
// padding are handed back as they are.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { test } from "node:test";
import fontkit from "@pdf-lib/fontkit";
import { evenGlyphs } from "../../web/fontpad.js";

const ROBOTO = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf";
const CARLITO_BI = "/usr/share/fonts/truetype/crosextra/Carlito-BoldItalic.ttf";
const DEJAVU = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

async function subsetOf(bytes, text) {
  const font = fontkit.create(bytes);
  const sub = font.createSubset();
  const glyphs = font.layout(text).glyphs;
  for (const g of glyphs) sub.includeGlyph(g);
  const parts = [];
  const stream = sub.encodeStream();
  await new Promise((resolve) => {
    stream.on("data", (d) => parts.push(d));
    stream.on("end", resolve);
  });
  return { original: glyphs, subset: fontkit.create(Buffer.concat(parts)) };
}

const outline = (g) => JSON.stringify(g.path.commands);

test("glyphs of odd length come out of the subsetter whole", async () => {
  for (const [file, text] of [
    [ROBOTO, "HHe7 Bonjour"],
    [CARLITO_BI, "Hxgé Lorem ipsum dolor sit amet 0123456789"],
  ]) {
    const { original, subset } = await subsetOf(evenGlyphs(readFileSync(file)), text);
    const distinct = [...new Map(original.map((g) => [g.id, g])).values()];
    distinct.forEach((g, i) => assert.equal(outline(subset.getGlyph(i + 1)), outline(g), `${file} glyph ${g.name}`));
  }
});

test("the padded font keeps every glyph, metric and name of the original", () => {
  const before = fontkit.create(readFileSync(ROBOTO));
  const after = fontkit.create(evenGlyphs(readFileSync(ROBOTO)));
  assert.equal(after.numGlyphs, before.numGlyphs);
  assert.equal(after.postscriptName, before.postscriptName);
  assert.equal(after.head.indexToLocFormat, 1);
  for (let id = 0; id < before.numGlyphs; id += 7) {
    assert.equal(outline(after.getGlyph(id)), outline(before.getGlyph(id)), `glyph ${id}`);
    assert.equal(after.getGlyph(id).advanceWidth, before.getGlyph(id).advanceWidth);
  }
});

test("fonts that need no padding, and what is no TrueType file, are handed back untouched", () => {
  const dejavu = new Uint8Array(readFileSync(DEJAVU));
  assert.equal(evenGlyphs(dejavu), dejavu);
  const junk = new Uint8Array(64).fill(7);
  assert.equal(evenGlyphs(junk), junk);
  const cut = new Uint8Array(readFileSync(ROBOTO)).subarray(0, 400);
  assert.equal(evenGlyphs(cut), cut);
});
