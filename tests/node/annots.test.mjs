// Annotation geometry: the clamps and minimum sizes of moving and resizing, nudges, duplicates,
// drawn boxes and pen paths; and the pure pieces of saving.
import assert from "node:assert/strict";
import { test } from "node:test";
import { applyDrag, bigEnough, cleanTyped, duplicateOf, nudged, penPath, spanBox, travelled } from "../../web/annotmath.js";
import { defaultBase, extOf, savedMessage, sigHasEdits } from "../../web/save.js";
import { skippedNotice } from "../../web/build.js";

const PG = { w: 600, h: 800 };

test("moving keeps boxes 10 units on the page, notes inside it, text and pens anywhere", () => {
  const cases = [
    [{ type: "rect", x: 100, y: 100, w: 50, h: 40 }, -1000, -1000, { x: -40, y: -30 }],
    [{ type: "image", x: 100, y: 100, w: 50, h: 40 }, 1000, 1000, { x: 590, y: 790 }],
    [{ type: "hl", x: 10, y: 10, w: 50, h: 10 }, 5, 7, { x: 15, y: 17 }],
    [{ type: "link", x: 0, y: 0, w: 50, h: 10 }, -59, 0, { x: -40, y: 0 }],
    [{ type: "note", x: 100, y: 100 }, 1000, -1000, { x: 578, y: 0 }],
    [{ type: "text", x: 100, y: 100 }, -1000, 2000, { x: -900, y: 2100 }],
    [{ type: "edit", x: 1, y: 1, cx: 1, cy: 1 }, 5, 5, { x: 6, y: 6, cx: 1, cy: 1 }],
  ];
  for (const [o, dx, dy, want] of cases) {
    const got = applyDrag(o, "move", dx, dy, PG);
    for (const [k, v] of Object.entries(want)) assert.equal(got[k], v, `${o.type}.${k}`);
  }
  const pen = applyDrag({ type: "pen", pts: [[1, 2], [3, 4]] }, "move", -100, 900, PG);
  assert.deepEqual(pen.pts, [[-99, 902], [-97, 904]]);
});

test("resizing: free boxes stop at 6 × 6 with the far edge fixed; images keep their ratio down to a 12-unit side", () => {
  const r = { type: "rect", x: 100, y: 100, w: 50, h: 40 };
  assert.deepEqual(applyDrag(r, "se", 10, -5, PG), { ...r, w: 60, h: 35 });
  assert.deepEqual(applyDrag(r, "nw", 10, 5, PG), { ...r, x: 110, y: 105, w: 40, h: 35 });
  assert.deepEqual(applyDrag(r, "nw", 500, 500, PG), { ...r, x: 144, y: 134, w: 6, h: 6 });
  assert.deepEqual(applyDrag(r, "se", -500, -500, PG), { ...r, w: 6, h: 6 });

  const img = { type: "image", x: 100, y: 100, w: 200, h: 100 };
  const grown = applyDrag(img, "se", 200, 100, PG);
  assert.deepEqual([grown.x, grown.y, grown.w, grown.h], [100, 100, 400, 200]);
  const shrunk = applyDrag(img, "nw", 1000, 1000, PG); // the anchor is the south-east corner
  assert.equal(shrunk.w / shrunk.h, 2);
  assert.equal(shrunk.h, 12);
  assert.equal(shrunk.x + shrunk.w, 300);
  assert.equal(shrunk.y + shrunk.h, 200);
  // Text has no handles: a corner drag changes nothing.
  const t = { type: "text", x: 5, y: 5 };
  assert.deepEqual(applyDrag(t, "se", 50, 50, PG), t);
});

test("nudges have no limit; a duplicate is 12 further with a new id, an edit becoming a free text box", () => {
  assert.deepEqual(nudged({ type: "rect", x: 595, y: 0, w: 5, h: 5 }, 10, -10), { type: "rect", x: 605, y: -10, w: 5, h: 5 });
  assert.deepEqual(nudged({ type: "pen", pts: [[0, 0]] }, 1, 1).pts, [[1, 1]]);
  const edit = { id: "a1", type: "edit", n: 2, x: 10, y: 20, text: "Total", cx: 9, cy: 19, cw: 40, ch: 12, bg: "#ffffff", orig: "Totl", gy: 30, size: 12 };
  const d = duplicateOf(edit, "a2");
  assert.deepEqual(d, { id: "a2", type: "text", n: 2, x: 22, y: 32, text: "Total", gy: 30, size: 12 });
  assert.equal(edit.type, "edit"); // the original record is left alone
  assert.deepEqual(duplicateOf({ id: "p", type: "pen", pts: [[1, 1], [2, 3]] }, "q").pts, [[13, 13], [14, 15]]);
});

test("drawn boxes, drag start, pen paths and typed text", () => {
  assert.deepEqual(spanBox(50, 40, 20, 60), { x: 20, y: 40, w: 30, h: 20 });
  assert.equal(bigEnough({ w: 3.9, h: 50 }), false);
  assert.equal(bigEnough({ w: 4, h: 4 }), true);
  assert.equal(travelled(1, 1, 1, 3), false);
  assert.equal(travelled(1, 1, 3, 3), true); // the same offset counts more when zoomed in
  assert.equal(penPath([[1, 2]]), "M1.00 2.00 l0.01 0");
  assert.equal(penPath([[1, 2], [3.456, 4]]), "M1.00 2.00 L3.46 4.00");
  assert.equal(cleanTyped("a\r\nb\u00a0c\n\n"), "a\nb c");
});

test("save names, extensions, signed edits and the messages after a save", () => {
  assert.equal(defaultBase(null, null, "rapport-modifie"), "rapport");
  assert.equal(defaultBase(null, null, 'a:b*?"c'), "a-b-c");
  assert.equal(defaultBase(null, "devis", "x"), "devis");
  assert.equal(defaultBase("choisi", "devis", "x"), "choisi");
  assert.equal(extOf("capture.PNG"), "png");
  assert.equal(extOf("archive"), "");
  assert.equal(sigHasEdits([], {}), false);
  assert.equal(sigHasEdits([], { nom: "x" }), true);
  assert.equal(sigHasEdits([{}], {}), true);
  assert.equal(skippedNotice([]), "");
  assert.equal(skippedNotice([{ field: "x" }, { id: "a" }]), "2 éléments n'ont pas pu être écrits dans le fichier.");
  assert.equal(savedMessage({ notice: "", fonts: "" }), "Fichier enregistré.");
  assert.equal(savedMessage({ notice: skippedNotice([{ id: "a" }]) }), "Fichier enregistré. 1 élément n'a pas pu être écrit dans le fichier.");
});
