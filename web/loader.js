// Loading documents: every way a file comes in, the password dialog, the repair of damaged files,
// the scan test, the heartbeat that brings files handed over by the launcher, and the warning
// before the window closes with unsaved changes.
import { renderAllAnnots } from "./annots.js";
import { askPw } from "./dialogs.js";
import { freshHist } from "./history.js";
import { hostFile, hostHeartbeat, hostPickOpen, hostStash, isDesktop } from "./hostapi.js";
import { isLiftFailure, liftAnnots } from "./links.js";
import { destroyPdf, openPdf } from "./pdfdoc.js";
import { serial } from "./queue.js";
import { pushRecent } from "./recent.js";
import { buildPages, buildThumbs, fitWidthValue, goto, setZoom } from "./render.js";
import { runSearch } from "./search.js";
import { sigScan } from "./sign.js";
import { S, resetPageFlags } from "./state.js";
import { syncUi } from "./sync.js";
import { attachTab, detachTab, renderTabs, showEmpty } from "./tabs.js";
import { busy, toast, toastLater } from "./ui.js";
import { $, uid } from "./util.js";

const HEARTBEAT_MS = 2000;
const LOADING = "Chargement…";
const NOT_PDF = "Impossible d'ouvrir ce fichier : est-il bien un PDF valide ?";
const DAMAGED = "Ce PDF est endommagé ou incomplet : seules les pages lisibles ont été récupérées.";
const LIFT_ENCRYPTED =
  "Ce PDF est chiffré : ses liens et commentaires existants peuvent être suivis mais pas modifiés.";
const LIFT_UNREADABLE =
  "Les liens ou commentaires existants de ce PDF ne peuvent pas être modifiés (structure du fichier non lisible).";

// ---- Pure pieces -------------------------------------------------------------------------------

/** The document name of a file: its name without a final ".pdf" (any case), or "document". */
function docName(fileName) {
  return String(fileName ?? "").replace(/\.pdf$/i, "") || "document";
}

/** A file counts as a PDF by its type ("…pdf") or its name ("….pdf"), in any case. */
function isPdfFile(file) {
  return /pdf$/i.test(file?.type || "") || /\.pdf$/i.test(file?.name || "");
}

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

function latin1(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 32768) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  }
  return text;
}

/**
 * Rebuilds a minimal catalogue and page tree for a file cut short, from the page objects still in
 * it, in file order; leaves the cross-reference table to pdf.js's own rebuild. Answers
 * `{bytes, count}`, or null when no page object is left.
 */
function salvagePdf(bytes) {
  const text = latin1(bytes);
  const heads = [];
  const headRe = /(\d+)[\0\t\n\f\r ]+(\d+)[\0\t\n\f\r ]+obj\b/g;
  for (let m; (m = headRe.exec(text)); ) heads.push({ num: Number(m[1]), start: m.index, end: m.index + m[0].length });
  if (!heads.length) return null;
  const maxN = Math.max(...heads.map((h) => h.num));
  const last = text.lastIndexOf("endobj");
  const keep = last > 0 ? last + "endobj".length : bytes.length;
  const pages = [];
  heads.forEach((h, i) => {
    // A page whose object starts after the last "endobj" was being written when the file ended: it
    // is cut away below, and a page tree naming it would make the whole document fail.
    if (last > 0 && h.start > last) return;
    const bodyEnd = i + 1 < heads.length ? heads[i + 1].start : text.length;
    const head = text.slice(h.end, Math.min(bodyEnd, h.end + 1500));
    if (/\/Type[\0\t\n\f\r ]*\/Page(?![A-Za-z])/.test(head)) pages.push(h.num);
  });
  if (!pages.length) return null;
  const cat = maxN + 1;
  const tree = maxN + 2;
  const tail =
    "\n" +
    `${cat} 0 obj\n<</Type/Catalog/Pages ${tree} 0 R>>\nendobj\n` +
    `${tree} 0 obj\n<</Type/Pages/Kids[${pages.map((n) => n + " 0 R").join(" ")}]/Count ${pages.length}>>\nendobj\n` +
    `trailer\n<</Root ${cat} 0 R/Size ${maxN + 3}>>\nstartxref\n0\n%%EOF\n`;
  const out = new Uint8Array(keep + tail.length);
  out.set(bytes.subarray(0, keep));
  for (let i = 0; i < tail.length; i++) out[keep + i] = tail.charCodeAt(i);
  return { bytes: out, count: pages.length };
}

// ---- Loading bytes -----------------------------------------------------------------------------

/** One record per page, in page order; the requests go to pdf.js together rather than one by one. */
async function pageRecords(pdf) {
  const proxies = await Promise.all(Array.from({ length: pdf.numPages }, (_, i) => pdf.getPage(i + 1)));
  return proxies.map((proxy, i) => {
    const vp1 = proxy.getViewport({ scale: 1 });
    return {
      n: i + 1, proxy, w: vp1.width, h: vp1.height, vp1,
      rendered: false, busy: false, task: null, groups: null, fontsDone: false,
    };
  });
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
  buildThumbs();
  renderAllAnnots();
  goto(S.cur);
  syncUi();
  detectScanned(S.pdf);
  if (S.q) runSearch(S.q);
}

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
  S.scanned = false;
  syncUi();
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
    console.error(e);
  }
}

// ---- Opening files -----------------------------------------------------------------------------

/** A file that the host holds: its bytes are fetched when the load reaches it. */
function hostFileLike(token, name) {
  return { name: String(name ?? ""), type: "application/pdf", arrayBuffer: async () => (await hostFile(token)).buffer };
}

function bytesFileLike(name, bytes) {
  return { name: String(name ?? ""), type: "application/pdf", arrayBuffer: async () => bytes.buffer };
}

async function openFileNow(file, handle, noStash) {
  let bytes;
  try {
    bytes = new Uint8Array(await file.arrayBuffer());
  } catch (e) {
    console.error(e);
    toast("Impossible d'ouvrir ce fichier.");
    return false;
  }
  const prev = S.tabs[S.ti] || null;
  if (prev) detachTab();
  const ok = await loadBytesNow(bytes, docName(file.name));
  const at = prev ? S.tabs.indexOf(prev) : -1;
  if (ok) {
    const tab = { id: uid(), snap: null };
    if (at >= 0) S.tabs.splice(at + 1, 0, tab);
    else S.tabs.push(tab);
    S.ti = S.tabs.indexOf(tab);
    if (typeof handle === "string") {
      S.fileToken = handle;
      S.fileHandle = null;
    } else {
      S.fileHandle = handle || null;
      S.fileToken = null;
    }
    pushRecent({ name: file.name, handle: S.fileHandle });
    if (isDesktop() && !handle && !noStash) hostStash(file.name, bytes).catch((e) => console.warn(e));
  } else if (at >= 0) {
    attachTab(at);
  } else if (S.ti < 0) {
    showEmpty(S.tabs.length === 0);
  }
  renderTabs();
  syncUi();
  return ok;
}

/** Opens a file in a new tab after the active one; `handle` is where a plain save writes back. */
function openFile(file, handle, noStash) {
  return serial(() => openFileNow(file, handle, noStash));
}

/** Checks that the file is a PDF, then opens it. */
function tryOpen(file, handle) {
  if (!isPdfFile(file)) {
    toast("Ce fichier n'est pas un PDF.");
    return Promise.resolve(false);
  }
  return openFile(file, handle);
}

/** The Open dialog: the host's in the desktop application, else the browser's picker or the file input. */
async function pickAndOpen() {
  if (isDesktop()) {
    let r;
    try {
      r = await hostPickOpen();
    } catch (e) {
      // No system dialog here (no display, no dialog program): the page's own input does the job.
      console.warn(e);
      $("#fPdf").click();
      return;
    }
    if (r?.cancelled) return;
    if (!r?.token) {
      toast("Impossible d'ouvrir ce fichier.");
      return;
    }
    await tryOpen(hostFileLike(r.token, r.name), r.token);
    return;
  }
  if (typeof window.showOpenFilePicker === "function") {
    let handles;
    try {
      handles = await window.showOpenFilePicker({
        multiple: true,
        types: [{ description: "Document PDF", accept: { "application/pdf": [".pdf"] } }],
      });
    } catch (e) {
      if (e?.name === "AbortError") return;
      console.warn(e);
      handles = null;
    }
    if (handles) {
      for (const h of handles) {
        try {
          tryOpen(await h.getFile(), h);
        } catch (e) {
          console.error(e);
          toast("Impossible d'ouvrir ce fichier.");
        }
      }
      return;
    }
  }
  $("#fPdf").click();
}

/** Reopens an entry of the recent list. */
async function openRecentEntry(entry) {
  if (isDesktop()) {
    if (!entry.token) {
      toast("Fichier introuvable : il a peut-être été déplacé ou supprimé.", 4500);
      return;
    }
    let bytes;
    try {
      bytes = await hostFile(entry.token);
    } catch (e) {
      console.error(e);
      toast("Impossible de rouvrir ce fichier.", 4500);
      return;
    }
    // A stored copy of a dropped file is not the user's own file: no save-back, no second copy.
    if (entry.copy) await openFile(bytesFileLike(entry.name, bytes), null, true);
    else await tryOpen(bytesFileLike(entry.name, bytes), entry.token);
    return;
  }
  const h = entry.handle;
  if (!h) {
    toast("Utilisez « Parcourir… » pour rouvrir ce fichier.");
    return;
  }
  try {
    let p = await h.queryPermission({ mode: "read" });
    if (p !== "granted") p = await h.requestPermission({ mode: "read" });
    if (p !== "granted") {
      toast("Autorisation refusée pour ce fichier.");
      return;
    }
    await tryOpen(await h.getFile(), h);
  } catch (e) {
    console.error(e);
    toast("Impossible de rouvrir ce fichier : il a peut-être été déplacé ou supprimé.", 4500);
  }
}

// ---- Wiring ------------------------------------------------------------------------------------

async function poll(clientId) {
  let files;
  try {
    files = await hostHeartbeat(clientId);
  } catch {
    return; // the next poll comes regardless
  }
  for (const f of files) {
    if (f && typeof f.token === "string") tryOpen(hostFileLike(f.token, f.name), f.token);
  }
}

function hasUnsaved() {
  return S.dirty || (isDesktop() && S.tabs.some((t) => t.snap?.dirty));
}

function initLoader() {
  const input = $("#fPdf");
  input.addEventListener("change", () => {
    for (const f of Array.from(input.files)) tryOpen(f);
    input.value = "";
  });
  window.addEventListener("beforeunload", (e) => {
    if (!hasUnsaved()) return;
    e.preventDefault();
    e.returnValue = "";
  });
  if (isDesktop()) {
    const clientId = Math.random().toString(36).slice(2);
    poll(clientId);
    setInterval(() => poll(clientId), HEARTBEAT_MS);
  }
}

export {
  docName, isPdfFile, loadErrorMessage, scanPages, looksScanned, salvagePdf, loadBytes, detectScanned,
  openFile, tryOpen, pickAndOpen, openRecentEntry, initLoader,
};
