// The settings popover: the theme (mirrored on the host's title bar) and the hidden switch of the
// credit-note command, flipped by three quick right clicks on the settings button.
import { hostTheme, isDesktop } from "./hostapi.js";
import { toast } from "./ui.js";
import { $ } from "./util.js";

const THEME_KEY = "atelier-theme";
const CN_KEY = "ond-cn";
const THEMES = ["auto", "light", "dark"];

// ---- Pure pieces -------------------------------------------------------------------------------

/** A stored theme value, "auto" when missing or unknown. */
function readTheme(v) {
  return THEMES.includes(v) ? v : "auto";
}

/** The theme counts as dark when forced dark, or not forced light while the system prefers dark. */
function themeIsDark(attr, prefersDark) {
  return attr === "dark" || (attr !== "light" && Boolean(prefersDark));
}

/** A colour as six hexadecimal digits without "#", or "" when it is anything else. */
function hexOf(colour) {
  const s = String(colour ?? "").trim().replace(/^#/, "");
  return /^[0-9a-fA-F]{6}$/.test(s) ? s : "";
}

/**
 * A counter of right clicks that answers true on the third one in a row, each less than `gap` ms
 * after the previous one; it then starts over.
 */
function makeClickCounter(now = Date.now, gap = 1500, need = 3) {
  let count = 0;
  let last = -Infinity;
  return () => {
    const t = now();
    count = t - last < gap ? count + 1 : 1;
    last = t;
    if (count < need) return false;
    count = 0;
    return true;
  };
}

// ---- Storage -----------------------------------------------------------------------------------

function stored(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key, v) {
  try {
    localStorage.setItem(key, v);
  } catch {
    // the choice holds until the page reloads
  }
}

// ---- Theme -------------------------------------------------------------------------------------

const darkQuery = typeof matchMedia === "function" ? matchMedia("(prefers-color-scheme: dark)") : null;
let startAttr = null; // what the root element carried when the page started

/** Mirrors the theme on the window's title bar (desktop application only). */
function syncTitleBar() {
  if (!isDesktop()) return;
  const root = document.documentElement;
  const css = getComputedStyle(root);
  const dark = themeIsDark(root.getAttribute("data-theme"), darkQuery?.matches);
  hostTheme(dark ? "dark" : "light", hexOf(css.getPropertyValue("--panel")), hexOf(css.getPropertyValue("--fg")));
}

function applyTheme(m) {
  const root = document.documentElement;
  if (m === "light" || m === "dark") root.setAttribute("data-theme", m);
  else if (startAttr !== null) root.setAttribute("data-theme", startAttr);
  else root.removeAttribute("data-theme");
  syncTitleBar();
}

// ---- Hidden switch -----------------------------------------------------------------------------

function cnOn() {
  return stored(CN_KEY) === "1";
}

function showCn(on) {
  document.documentElement.classList.toggle("cn-on", on);
  $("#spCn").hidden = !on;
}

function initSettings() {
  startAttr = document.documentElement.getAttribute("data-theme");
  const sel = $("#themeSel");
  const theme = readTheme(stored(THEME_KEY));
  sel.value = theme;
  applyTheme(theme);
  sel.addEventListener("change", () => {
    const v = readTheme(sel.value);
    applyTheme(v);
    store(THEME_KEY, v);
  });
  darkQuery?.addEventListener("change", syncTitleBar);

  showCn(cnOn());
  const counted = makeClickCounter();
  $("#bSettings").addEventListener("contextmenu", (e) => {
    e.preventDefault();
    if (!counted()) return;
    const on = !cnOn();
    store(CN_KEY, on ? "1" : "0");
    showCn(on);
    toast(on ? "Fonction « Invoice → CN » activée." : "Fonction « Invoice → CN » masquée.");
  });
}

export { readTheme, themeIsDark, hexOf, makeClickCounter, applyTheme, syncTitleBar, initSettings };
