// The document as the user sees it, as a new PDF file: the page's side of the writer. Reads `S`
// and changes nothing in it.
import { S } from "./state.js";
import { fontForWrite, prepareFonts } from "./fonts.js";
import { pageViewports } from "./pagerecs.js";
import { toast } from "./ui.js";
import { fontNotice, writePdf } from "./writer.js";

// Links and notes go back into the file as annotation dictionaries once their module provides the
// writer; until then such records are reported as not written.
let linkNoteWriter = null;

/** Plugs in the writer of `link` and `note` records: `fn(a, ctx)`, see writePdf. */
function setLinkNoteWriter(fn) {
  linkNoteWriter = fn;
}

/** What the user must hear about entries the file could not take; "" when everything went in. */
function skippedNotice(skipped) {
  const n = (skipped || []).length;
  if (!n) return "";
  return n === 1
    ? "1 élément n'a pas pu être écrit dans le fichier."
    : `${n} éléments n'ont pas pu être écrits dans le fichier.`;
}

/**
 * The written file: `{bytes, skipped, fonts, notice}`. The font notice is shown at once (5500 ms);
 * `notice` says what was left out, for the caller to show with its own result. Rejects as the
 * writer does, with `step` and a French message.
 */
async function buildPdf() {
  await prepareFonts(S.annots);
  const out = await writePdf({
    bytes: S.bytes,
    annots: S.annots,
    viewports: await pageViewports(S.pages),
    imgs: S.imgs,
    fv: S.fv,
    fontkit: globalThis.fontkit,
    pickFont: fontForWrite,
    writeLinkNote: linkNoteWriter || undefined,
  });
  const fonts = fontNotice(out.stat);
  if (fonts) toast(fonts, 5500);
  if (out.skipped.length) console.warn("writer: not written", out.skipped);
  return { bytes: out.bytes, skipped: out.skipped, fonts, notice: skippedNotice(out.skipped) };
}

export { skippedNotice, buildPdf, setLinkNoteWriter };
