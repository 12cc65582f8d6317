// The undo history: recording steps, the 150-snapshot cap, undo and redo on the state record.
import assert from "node:assert/strict";
import { beforeEach, describe, test } from "node:test";
import { HIST_MAX, histPush, histStep, pushHist } from "../../web/history.js";
import { S, blankDoc } from "../../web/state.js";
import { redo, undo } from "../../web/undo.js";

function fresh() {
  Object.assign(S, blankDoc());
}

describe("histPush", () => {
  test("appends a changed snapshot and drops the redo steps", () => {
    const r = histPush(["[]", "[1]", "[2]"], 1, "[3]");
    assert.deepEqual(r, { hist: ["[]", "[1]", "[3]"], hi: 2, added: true });
  });

  test("adds nothing when the text equals the current snapshot", () => {
    const hist = ["[]", "[1]"];
    const r = histPush(hist, 1, "[1]");
    assert.equal(r.added, false);
    assert.equal(r.hist, hist);
    assert.equal(r.hi, 1);
  });

  test("keeps at most 150 snapshots, dropping the oldest", () => {
    let hist = ["[]"];
    let hi = 0;
    for (let i = 1; i <= 200; i++) ({ hist, hi } = histPush(hist, hi, `[${i}]`));
    assert.equal(HIST_MAX, 150);
    assert.equal(hist.length, 150);
    assert.equal(hi, 149);
    assert.equal(hist[0], "[51]");
    assert.equal(hist[149], "[200]");
  });
});

test("histStep stays inside the list", () => {
  const h = ["a", "b", "c"];
  assert.equal(histStep(h, 0, -1), null);
  assert.equal(histStep(h, 2, 1), null);
  assert.equal(histStep(h, 1, -1), 0);
  assert.equal(histStep(h, 1, 1), 2);
});

describe("pushHist, undo and redo on S", () => {
  beforeEach(fresh);

  test("a step records the annotations and marks the document changed", () => {
    S.annots = [{ id: "a1", type: "rect", n: 1 }];
    pushHist();
    assert.equal(S.hist.length, 2);
    assert.equal(S.hi, 1);
    assert.equal(S.dirty, true);
  });

  test("an unchanged step adds no snapshot but still marks the document changed", () => {
    pushHist();
    assert.deepEqual(S.hist, ["[]"]);
    assert.equal(S.dirty, true);
  });

  test("undo and redo walk the snapshots and drop a selection that is gone", () => {
    S.annots = [{ id: "a1" }];
    pushHist();
    S.annots = [{ id: "a1" }, { id: "a2" }];
    pushHist();
    S.sel = "a2";
    S.dirty = false;
    undo();
    assert.deepEqual(S.annots, [{ id: "a1" }]);
    assert.equal(S.sel, null);
    assert.equal(S.dirty, true);
    undo();
    assert.deepEqual(S.annots, []);
    redo();
    redo();
    assert.deepEqual(S.annots, [{ id: "a1" }, { id: "a2" }]);
    assert.equal(S.hist.length, 3, "restoring never changes the history");
  });

  test("undo at the first step and redo at the last do nothing, dirty unchanged", () => {
    undo();
    assert.equal(S.dirty, false);
    S.annots = [{ id: "a1" }];
    pushHist();
    S.dirty = false;
    redo();
    assert.equal(S.dirty, false);
    assert.equal(S.hi, 1);
  });

  test("after 150 snapshots at most 149 undo steps are possible", () => {
    for (let i = 1; i <= 160; i++) {
      S.annots = [{ id: "a" + i }];
      pushHist();
    }
    let steps = 0;
    while (S.hi > 0) {
      undo();
      steps++;
    }
    assert.equal(steps, 149);
    assert.deepEqual(S.annots, [{ id: "a11" }]);
  });
});
