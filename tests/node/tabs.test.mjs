// Tab order: which tab shows after closing one, where a dragged tab lands, the strip's signature.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { afterClose, dropPos, reorder, stripSignature } from "../../web/tabs.js";

describe("afterClose", () => {
  const cases = [
    // [count, active, closed, expected]
    ["the active middle of three shows the tab that took its place", 3, 1, 1, { ti: -1, show: 1 }],
    ["the active last of three shows the new last", 3, 2, 2, { ti: -1, show: 1 }],
    ["the active first of two shows the other", 2, 0, 0, { ti: -1, show: 0 }],
    ["the only tab leaves none", 1, 0, 0, { ti: -1, show: -1 }],
    ["a tab before the active one lowers its index", 3, 2, 0, { ti: 1, show: -1 }],
    ["a tab after the active one leaves it alone", 3, 0, 2, { ti: 0, show: -1 }],
  ];
  for (const [name, n, ti, i, want] of cases) test(name, () => assert.deepEqual(afterClose(n, ti, i), want));
});

describe("dropping a dragged tab", () => {
  const tabs = ["A", "B", "C", "D"];
  const land = (from, idx, right) => reorder(tabs, from, dropPos(from, idx, right)) ?? tabs;
  const cases = [
    ["on itself, either half", 1, 1, false, "ABCD"],
    ["on itself, right half", 1, 1, true, "ABCD"],
    ["on the right half of the tab before it", 2, 1, true, "ABCD"],
    ["on the left half of the tab after it", 1, 2, false, "ABCD"],
    ["first tab to the right half of the last", 0, 3, true, "BCDA"],
    ["last tab to the left half of the first", 3, 0, false, "DABC"],
    ["second tab to the left half of the last", 1, 3, false, "ACBD"],
    ["third tab to the right half of the first", 2, 0, true, "ACBD"],
  ];
  for (const [name, from, idx, right, want] of cases) {
    test(name, () => assert.equal(land(from, idx, right).join(""), want));
  }

  test("reorder refuses indexes outside the list", () => {
    assert.equal(reorder(tabs, 0, 4), null);
    assert.equal(reorder(tabs, -1, 0), null);
  });
});

test("the strip signature changes with what the strip shows, and only then", () => {
  const docs = [{ name: "a", dirty: false }, { name: "b", dirty: true }];
  const sig = stripSignature(true, 0, docs);
  assert.equal(sig, stripSignature(true, 0, [{ name: "a" }, { name: "b", dirty: true }]));
  assert.notEqual(sig, stripSignature(true, 1, docs));
  assert.notEqual(sig, stripSignature(true, 0, [{ name: "a", dirty: true }, { name: "b", dirty: true }]));
  assert.notEqual(sig, stripSignature(false, 0, docs));
  // names cannot run into one another
  assert.notEqual(stripSignature(true, 0, [{ name: "ab" }, { name: "c" }]), stripSignature(true, 0, [{ name: "a" }, { name: "bc" }]));
});
