// The window title, the enabling rules of the bars, file-name cleaning and menu placement.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { cleanName } from "../../web/dialogs.js";
import { placeX } from "../../web/menus.js";
import { disabledButtons, titleText } from "../../web/shell.js";

test("the title names the document and marks unsaved changes", () => {
  assert.equal(titleText(false, "rapport", true), "Ondra Fel");
  assert.equal(titleText(true, "rapport", false), "Ondra Fel — rapport");
  assert.equal(titleText(true, "rapport", true), "Ondra Fel — rapport •");
  assert.equal(titleText(true, "", false), "Ondra Fel — document");
});

describe("enabling rules", () => {
  const base = { doc: true, hi: 1, last: 2, cur: 2, count: 3, sel: [1], clipEmpty: false };
  const off = (facts) =>
    Object.entries(disabledButtons({ ...base, ...facts }))
      .filter(([, v]) => v)
      .map(([k]) => k)
      .sort();

  test("with no document every document button is off, and undo and redo too", () => {
    assert.deepEqual(
      off({ doc: false, hi: 0, last: 0, cur: 1, count: 0, sel: [] }),
      [
        "bBlank", "bCopyPg", "bDelPg", "bFitP", "bMerge", "bMvDn", "bMvUp", "bNext", "bPastePg", "bPrev",
        "bPrint", "bRedo", "bRotL", "bRotR", "bSave", "bSaveAs", "bSearch", "bSign", "bStamp", "bThumbs",
        "bUndo", "bZin", "bZout",
      ].sort(),
    );
  });

  test("in the middle of a document and of the history everything is on", () => {
    assert.deepEqual(off({}), []);
  });

  const cases = [
    ["undo at the first step", { hi: 0 }, ["bUndo"]],
    ["redo at the last step", { hi: 2 }, ["bRedo"]],
    ["previous page on page 1", { cur: 1, sel: [0] }, ["bMvUp", "bPrev"]],
    ["next page on the last page", { cur: 3, sel: [2] }, ["bMvDn", "bNext"]],
    ["every page selected", { sel: [0, 1, 2] }, ["bDelPg", "bMvDn", "bMvUp"]],
    ["empty page clipboard", { clipEmpty: true }, ["bPastePg"]],
  ];
  for (const [name, facts, want] of cases) test(name, () => assert.deepEqual(off(facts), want));
});

describe("cleanName", () => {
  const cases = [
    ["  Rapport final  ", "Rapport final"],
    ["facture.PDF", "facture"],
    ["a/b:c", "a-b-c"],
    ['x\\/:*?"<>|y', "x-y"],
    ["devis 2024.pdf.pdf", "devis 2024.pdf"],
    ["   ", null],
    [".pdf", null],
    ["", null],
  ];
  for (const [input, want] of cases) test(JSON.stringify(input), () => assert.equal(cleanName(input), want));
});

test("menus stay 8 px inside the window", () => {
  assert.equal(placeX({ left: 100, right: 140, w: 200, winW: 1000 }), 100);
  assert.equal(placeX({ left: 900, right: 940, w: 200, winW: 1000 }), 792);
  assert.equal(placeX({ left: 900, right: 990, w: 200, winW: 1000, alignRight: true }), 790);
  assert.equal(placeX({ left: 2, right: 30, w: 200, winW: 1000, alignRight: true }), 8);
});
