// Loading bytes into the active document: pdf.js with its password dialog, the repair of damaged
// files, lifting the file's own links and notes, the page records, and the scan test.
import { renderAllAnnots } from "./annots.js";
import { askPw } from "./dialogs.js";
import { freshHist } from "./history.js";
import { isLiftFailure, liftAnnots } from "./links.js";
import { destroyPdf, openPdf } from "./pdfdoc.js";
import { serial } from "./queue.js";
import { fillPageSizes, makePageRecords } from "./pagerecs.js";
import { buildPages, fillThumbs, fitWidthValue, goto, renderDone, resetThumbs, setZoom } from "./render.js";
import { salvagePdf } from "./salvage.js";
import { runSearch } from "./search.js";
import { sigScan } from "./sign.js";
import { S, resetPageFlags } from "./state.js";
import { syncUi } from "./sync.js";
import { showEmpty } from "./tabs.js";
import { busy, toast, toastLater } from "./ui.js";

const LOADING = "Chargement…";
const NOT_PDF = "Impossible d'ouvrir ce fichier : est-il bien un PDF valide ?";
const DAMAGED = "Ce PDF est endommagé ou incomplet : seules les pages lisibles ont été récupérées.";
const LIFT_ENCRYPTED =
  "Ce PDF est chiffré : ses liens et commentaires existants peuvent être suivis mais pas modifiés.";
const LIFT_UNREADABLE =
  "Les liens ou commentaires existants de ce PDF ne peuvent pas être modifiés (structure du fichier non lisible).";

// ---- Pure pieces -------------------------------------------------------------------------------

/** What the user reads when a load fails: `{msg, ms}`. */
function loadErrorMessage(e) {
  const name = e?.name;
  if (name === "PasswordException") return { msg: "Ouverture annulée.", ms: 3600 };
  if (["InvalidPDFException", "MissingPDFException", "UnexpectedResponseException"].includes(name)) {
    return { msg: NOT_PDF, ms: 3600 };
  }
  const why = e?.message || name || "erreur inconnue";
  return {
    msg:
      "Impossible d'ouvrir ce fichier (" + why + "). Si cela persiste après avoir ouvert plusieurs documents, " +
      "fermez quelques onglets ou redémarrez l'application.",
    ms: 7000,
  };
}

/** The pages the scan test reads: the first, the middle and the last, each once. */
function scanPages(count) {
  return [...new Set([1, Math.ceil(count / 2), count])].filter((n) => n >= 1 && n <= count);
}

/** A document looks scanned when its sampled pages hold fewer than 15 characters each on average. */
function looksScanned(chars, pagesTaken) {
  return chars < 15 * pagesTaken;
}

// ---- Loading bytes -----------------------------------------------------------------------------

/**
 * One record per page, in page order, from page 1 alone: asking pdf.js for every page object before
 * showing anything made opening grow with the page count. The others follow in the background once
 * the first page is painted (`fillPageSizes`), or as soon as a page is needed.
 */
async function pageRecords(pdf) {
  return makePageRecords(pdf, await pdf.getPage(1));
}

/**
 * Opens the bytes with pdf.js, asking for a password or repairing the file when needed, and takes
 * its links and notes out. Answers `{pdf, bytes, enc, lifted, notes}`; nothing of `S` is touched,
 * so a failure leaves the document shown as it was.
 */
async function openDocument(bytes) {
  let enc = false;
  const notes = [];
  const onPassword = (update, reason) => {
    enc = true;
    busy(false);
    askPw(reason === 2).then((pw) => {
      busy(true, LOADING);
      update(pw === null ? new Error("cancelled") : pw);
    });
  };
  let pdf;
  let work = bytes;
  try {
    pdf = await openPdf(work, onPassword);
  } catch (e) {
    if (enc || (e?.name !== "InvalidPDFException" && e?.name !== "FormatError")) throw e;
    const fixed = salvagePdf(work);
    if (!fixed) throw e;
    pdf = await openPdf(fixed.bytes);
    work = fixed.bytes;
    notes.push(DAMAGED);
  }
  let lifted = [];
  try {
    const signed = Boolean(window.PdfSign?.hasByteRange(work));
    if (!enc && !signed) {
      const r = await liftAnnots(pdf, work);
      if (r) {
        const next = await openPdf(r.bytes);
        await destroyPdf(pdf);
        pdf = next;
        work = r.bytes;
        lifted = r.annots || [];
      }
    }
  } catch (e) {
    if (isLiftFailure(e)) notes.push(e.message === "encrypted" ? LIFT_ENCRYPTED : LIFT_UNREADABLE);
    else console.error(e);
  }
  return { pdf, bytes: work, enc, lifted, notes };
}

/** Re-fits page 1's width shortly after a load, once the bars have settled, unless the zoom moved. */
function refitLater(pdf, set) {
  for (const ms of [250, 700]) {
    setTimeout(() => {
      if (S.pdf !== pdf || Math.abs(S.zoom - set) > 1e-6 || !S.pages[0]) return;
      const z = fitWidthValue(S.pages[0], 1.5);
      if (Math.abs(z - set) > 0.01) setZoom(z, true, true);
    }, ms);
  }
}

/** Makes the opened document the active one (the old one, on a reload, is destroyed first). */
async function commitDocument(doc, pages, name, keepPage, keepAnnots) {
  if (S.pdf) {
    resetPageFlags();
    await destroyPdf(S.pdf);
  }
  S.pdf = doc.pdf;
  S.bytes = doc.bytes;
  S.enc = doc.enc;
  if (name != null) {
    S.name = name;
    S.saveName = null;
  }
  if (!keepPage || !S.fv) S.fv = {};
  await sigScan(doc.bytes);
  S.pages = pages;
  S.annots = [...(keepAnnots || []), ...doc.lifted];
  S.sel = null;
  Object.assign(S, freshHist(S.annots));
  S.hits = [];
  S.hix = -1;
  S.thSel = new Set([(keepPage || 1) - 1]);
  if (!keepPage) S.dirty = false;
}

/** Shows the document just committed. */
function showDocument(keepPage) {
  showEmpty(false);
  if (!keepPage) {
    S.zoom = fitWidthValue(S.pages[0], 1.5);
    refitLater(S.pdf, S.zoom);
  }
  S.cur = keepPage || 1;
  buildPages();
  resetThumbs();
  renderAllAnnots();
  goto(S.cur);
  S.scanned = false;
  syncUi();
  const { pdf, pages } = S;
  afterFirstPaint(pages, () => {
    if (S.pages === pages) fillThumbs();
    fillPageSizes(pages);
    detectScanned(pdf);
  });
  if (S.q) runSearch(S.q);
}

/**
 * Runs `work` once the first render of the current page of `pages` has ended, and two frames more
 * (its picture is on screen): what it does would only slow that page down. A page left before it
 * was drawn is not drawn for this.
 */
function afterFirstPaint(pages, work) {
  // A hidden window gets no frames: a short time-out stands in for them.
  const frame = () =>
    new Promise((r) => {
      requestAnimationFrame(r);
      setTimeout(r, 100);
    });
  renderDone(pages[S.cur - 1])
    .then(frame)
    .then(frame)
    .then(work)
    .catch((e) => console.error(e));
}

/** `loadBytes` without the queue, for steps that already run inside a queued task. */
async function loadBytesNow(bytes, name, keepPage, keepAnnots) {
  busy(true, LOADING);
  let doc = null;
  try {
    doc = await openDocument(bytes);
    const pages = await pageRecords(doc.pdf);
    await commitDocument(doc, pages, name, keepPage, keepAnnots);
  } catch (e) {
    console.error(e);
    if (doc) await destroyPdf(doc.pdf);
    busy(false);
    const m = loadErrorMessage(e);
    toast(m.msg, m.ms);
    return false;
  }
  try {
    showDocument(keepPage);
  } catch (e) {
    console.error(e); // the document is loaded; what failed to show is drawn again on the next change
  }
  busy(false);
  for (const msg of doc.notes) toastLater(msg, 6000, 400);
  return true;
}

/**
 * Makes the bytes the active document; answers true once it is shown. Other modules reload the
 * active document through here with `name` null, `keepPage` and `keepAnnots`.
 */
function loadBytes(bytes, name, keepPage, keepAnnots) {
  return serial(() => loadBytesNow(bytes, name, keepPage, keepAnnots));
}

// ---- Scan test ---------------------------------------------------------------------------------

/** Sets `scanned` for the document: few characters on its first, middle and last pages. */
async function detectScanned(pdf) {
  if (S.pdf === pdf) {
    S.scanned = false;
    syncUi();
  }
  try {
    const nums = scanPages(pdf.numPages);
    let chars = 0;
    for (const n of nums) {
      const tc = await (await pdf.getPage(n)).getTextContent();
      for (const it of tc.items) chars += (it.str || "").trim().length;
    }
    const verdict = looksScanned(chars, nums.length);
    if (S.pdf === pdf) {
      S.scanned = verdict;
      syncUi();
    } else {
      // Parked meanwhile (several files opened at once): the verdict goes with its tab.
      const tab = S.tabs.find((t) => t.snap?.pdf === pdf);
      if (tab) tab.snap.scanned = verdict;
    }
  } catch (e) {
    if (!pdf.loadingTask?.destroyed) console.error(e); // a document closed meanwhile needs no verdict
  }
}

export { loadErrorMessage, scanPages, looksScanned, loadBytes, loadBytesNow, detectScanned };
