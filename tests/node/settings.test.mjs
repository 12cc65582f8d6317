// Settings: the right-click counter of the hidden switch, the stored theme and the title-bar colours.
import assert from "node:assert/strict";
import { test } from "node:test";
import { hexOf, makeClickCounter, readTheme, themeIsDark } from "../../web/settings.js";

function clicks(times) {
  let now = 0;
  const count = makeClickCounter(() => now);
  return times.map((t) => {
    now = t;
    return count();
  });
}

test("three right clicks, each within 1.5 s of the one before, flip the switch", () => {
  assert.deepEqual(clicks([0, 1000, 2400]), [false, false, true]);
});

test("a pause of 1.5 s or more starts the count over", () => {
  assert.deepEqual(clicks([0, 1000, 2500, 3000, 3500]), [false, false, false, false, true]);
});

test("after a flip the count starts again from nothing", () => {
  assert.deepEqual(clicks([0, 100, 200, 300, 400, 500]), [false, false, true, false, false, true]);
});

test("a stored theme other than the three known ones counts as automatic", () => {
  for (const v of ["auto", "light", "dark"]) assert.equal(readTheme(v), v);
  for (const v of [null, "", "Dark", "sepia"]) assert.equal(readTheme(v), "auto");
});

test("the title bar is dark when forced dark, or automatic on a dark system", () => {
  assert.equal(themeIsDark("dark", false), true);
  assert.equal(themeIsDark("light", true), false);
  assert.equal(themeIsDark(null, true), true);
  assert.equal(themeIsDark(null, false), false);
});

test("colours go to the host as six hex digits or nothing", () => {
  assert.equal(hexOf(" #1a202a"), "1a202a");
  assert.equal(hexOf("#fff"), "");
  assert.equal(hexOf("rgb(1, 2, 3)"), "");
  assert.equal(hexOf(undefined), "");
});
