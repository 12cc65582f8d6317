// Small shared helpers: identifiers, zoom steps, clamping and element lookup.

/** The zoom steps of the zoom buttons and keys. */
const ZSTEPS = [0.25, 0.33, 0.5, 0.67, 0.75, 0.9, 1, 1.1, 1.25, 1.5, 1.75, 2, 2.5, 3, 4];

let uidCount = 0;

/** "a", a counter, then up to four base-36 characters of a random number: names annotations and tabs. */
function uid(random = Math.random) {
  uidCount += 1;
  return "a" + uidCount + random().toString(36).slice(2, 6);
}

function clamp(v, a, b) {
  return Math.min(b, Math.max(a, v));
}

/** True on a touch screen (coarse pointer); false in Node and on a mouse. */
function coarsePointer() {
  return typeof matchMedia === "function" && matchMedia("(pointer: coarse)").matches;
}

function $(sel, root = document) {
  return root.querySelector(sel);
}

function $$(sel, root = document) {
  return Array.from(root.querySelectorAll(sel));
}

/** A new element with a class and text: text always goes in as text, never as markup. */
function el(tag, cls, text) {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
}

export { ZSTEPS, uid, clamp, coarsePointer, $, $$, el };
