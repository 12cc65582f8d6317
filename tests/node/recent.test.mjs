// The recent list: adding an entry, and the host's answer as the page reads it.
import assert from "node:assert/strict";
import { test } from "node:test";
import { RECENT_MAX, fromHost, mergeRecent } from "../../web/recent.js";

test("a new entry goes first, replaces one of the same name, and the list keeps 10", () => {
  const list = Array.from({ length: 10 }, (_, i) => ({ name: `f${i}.pdf`, handle: null }));
  const next = mergeRecent(list, { name: "f5.pdf", handle: "h" });
  assert.equal(next.length, RECENT_MAX);
  assert.deepEqual(next[0], { name: "f5.pdf", handle: "h" });
  assert.equal(next.filter((e) => e.name === "f5.pdf").length, 1);
  assert.deepEqual(mergeRecent(list, { name: "new.pdf", handle: null }).map((e) => e.name).slice(-1), ["f8.pdf"]);
});

test("the host's entries get a token or null and a copy flag", () => {
  assert.deepEqual(
    fromHost([{ name: "a.pdf", token: "ab12" }, { name: "b.pdf" }, { name: "c.pdf", token: "cd", copy: true }, { token: "x" }, null]),
    [
      { name: "a.pdf", token: "ab12", copy: false },
      { name: "b.pdf", token: null, copy: false },
      { name: "c.pdf", token: "cd", copy: true },
    ],
  );
  assert.deepEqual(fromHost({ files: [] }), []);
});
