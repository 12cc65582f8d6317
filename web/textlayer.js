// The text groups of a page record and the transparent text layer laid over its picture. The
// grouping itself is pure (textgroups.js); this module fetches the text content once per page,
// keeps the groups in the page record and lays the spans out in page units.
import { cssFont } from "./fontkeys.js";
import { isGone, pageProxy } from "./pagerecs.js";
import { paintMarks } from "./search.js";
import { S } from "./state.js";
import { corpusOf, fillGroupFonts, findEdit, fontFacts, groupText, kindFrom, spanPlacement } from "./textgroups.js";

/**
 * The text groups of a page, computed once while the page keeps them: later calls, and calls made
 * while the text content is on its way, share the same list. A page whose text cannot be read has
 * no groups.
 */
function getGroups(pg) {
  if (pg.groups) return Promise.resolve(pg.groups);
  pg.keepGroups = true;
  if (!pg.gp) {
    pg.gp = pageProxy(pg)
      .then((proxy) => proxy.getTextContent())
      .then((content) => ({ styles: content.styles || {}, groups: groupText(content, pg.vp1.transform) }))
      .catch((e) => {
        if (!isGone(pg)) console.error(e);
        return { styles: {}, groups: [] };
      })
      .then(({ styles, groups }) => {
        if (pg.keepGroups) {
          pg.styles = styles;
          pg.groups = groups;
        }
        return groups;
      })
      .finally(() => {
        pg.gp = null;
      });
  }
  return pg.gp;
}

/**
 * Forgets the page's text groups, which a far page need not hold: they are computed again from the
 * text content when asked for. Edits find their group by its recorded text and position
 * (`findEdit`), not by the group object, so they find it again in the new list.
 */
function dropGroups(pg) {
  pg.keepGroups = false; // a computation on its way answers its callers but is not kept
  pg.groups = null;
  pg.styles = null;
  pg.fontsDone = false;
}

/** What is known of font `id` of the page: `{kind, bold, italic, name, known}`. */
function fontInfo(pg, id) {
  let font = null;
  try {
    const objs = pg.proxy?.commonObjs;
    if (objs?.has(id)) font = objs.get(id);
  } catch {
    font = null;
  }
  return fontFacts(font, pg.styles?.[id]?.fontFamily);
}

/**
 * Completes the font fields of the page's groups from its font objects, which pdf.js fills as the
 * page renders: a page whose fonts were not all known yet is tried again on the next call.
 */
function fillFonts(pg) {
  if (pg.fontsDone || !pg.groups) return;
  const { complete, fonts } = fillGroupFonts(pg.groups, (id) => fontInfo(pg, id));
  // The font registry starts loading the free look-alike of every named font it meets.
  for (const f of fonts.values()) if (f.known && f.name) fontSeen(f);
  pg.fontsDone = complete;
}

let fontSeen = () => {};

/** Plugs in what happens when a page's named font becomes known: `fn({name, kind, bold, italic})`. */
function setFontSeen(fn) {
  fontSeen = typeof fn === "function" ? fn : () => {};
}

// The browser keeps the shaping of every string a canvas context measured for as long as the
// context lives: one context for every page scrolled past held megabytes per hundred pages.
const MEASURES_PER_CONTEXT = 500;
let measureCtx = null;
let measured = 0;

/** Natural width of `str` at font size 1 in the screen font of `kind`. */
function natW(str, kind, bold, italic) {
  if (!measureCtx || measured >= MEASURES_PER_CONTEXT) {
    measureCtx = document.createElement("canvas").getContext("2d");
    measured = 0;
  }
  measured += 1;
  measureCtx.font = `${italic ? "italic " : ""}${bold ? "bold " : ""}100px ${cssFont(kind)}`;
  return measureCtx.measureText(str).width / 100;
}

/** Places and sizes one span of the text layer over group `g`. */
function setSpan(sp, g) {
  sp.textContent = g.str;
  sp.style.fontFamily = cssFont(g.kind);
  sp.style.fontSize = g.size + "px";
  sp.style.fontWeight = g.bold ? "bold" : "normal";
  sp.style.fontStyle = g.italic ? "italic" : "normal";
  sp.style.transform = spanPlacement(g, natW(g.str, g.kind, g.bold, g.italic)).transform;
}

/** Builds pane 1's text layer of a rendered page: one span per group, inserted at once. */
async function buildTextLayer(pg) {
  if (pg.tlBuilt || pg.tlBusy || !pg.tl) return;
  pg.tlBusy = true;
  try {
    const groups = await getGroups(pg);
    if (!pg.rendered || !pg.tl) return;
    fillFonts(pg);
    const frag = document.createDocumentFragment();
    groups.forEach((g, i) => {
      const sp = document.createElement("span");
      sp.dataset.g = i;
      setSpan(sp, g);
      frag.append(sp);
    });
    pg.tl.replaceChildren(frag);
    pg.tlBuilt = true;
    // Links found in plain text hook in here once they exist.
    paintMarks(pg);
  } catch (e) {
    console.error(e);
  } finally {
    pg.tlBusy = false;
  }
}

/** The edit annotation that currently replaces group `g` of the page, or null. */
function editOf(pg, g) {
  return findEdit(S.annots, pg.n, g);
}

/** The page's searchable text `{text, segs}`; its groups must have been computed (`getGroups`). */
function pageCorpus(pg) {
  return corpusOf(pg.groups || [], S.annots, pg.n);
}

export { buildTextLayer, dropGroups, editOf, fillFonts, fontInfo, getGroups, kindFrom, natW, pageCorpus, setFontSeen, setSpan };
