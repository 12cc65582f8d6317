// The page-level wrapper of the text groups: one text-content request per page, however many callers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { getGroups, pageCorpus } from "../../web/textlayer.js";

const item = (str, x, y, fontName = "F1") => ({ str, transform: [10, 0, 0, 10, x, y], width: 8 * str.length, fontName });

function fakePage(answer) {
  const pg = { n: 1, vp1: { transform: [1, 0, 0, -1, 0, 800] }, calls: 0 };
  pg.proxy = {
    getTextContent: () => {
      pg.calls += 1;
      return answer();
    },
  };
  return pg;
}

test("concurrent and later callers share one computation and one list", async () => {
  const pg = fakePage(async () => ({ items: [item("Bonjour", 50, 700), item("monde", 110, 700)], styles: {} }));
  const [a, b] = await Promise.all([getGroups(pg), getGroups(pg)]);
  const c = await getGroups(pg);
  assert.equal(pg.calls, 1);
  assert.equal(a, b);
  assert.equal(a, c);
  assert.deepEqual(a.map((g) => [g.str, g.x, g.y]), [["Bonjour monde", 50, 100]]);
  assert.equal(pageCorpus(pg).text, "Bonjour monde");
});

test("a page whose text cannot be read has no groups, and says so once in the console", async () => {
  const pg = fakePage(async () => {
    throw new Error("bad stream");
  });
  const logged = [];
  const orig = console.error;
  console.error = (e) => logged.push(e);
  try {
    assert.deepEqual(await getGroups(pg), []);
    assert.deepEqual(await getGroups(pg), []);
  } finally {
    console.error = orig;
  }
  assert.equal(pg.calls, 1);
  assert.equal(logged.length, 1);
  assert.deepEqual(pageCorpus(pg), { text: "", segs: [] });
});
