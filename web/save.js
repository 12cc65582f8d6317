// Saving, save as and downloads. "Enregistrer" writes back where the document came from whenever
// it can (the host's token, then a file handle); "Enregistrer sous" always asks for a name. `DL`
// is the one way any other file reaches the user.
import { commitText } from "./annots.js";
import { buildPdf } from "./build.js";
import { askName, cleanName } from "./dialogs.js";
import { hostSavePath, isDesktop } from "./hostapi.js";
import { S } from "./state.js";
import { syncUi } from "./sync.js";
import { commitEdit } from "./textedit.js";
import { busy, toast } from "./ui.js";

const MSG = {
  enc: "Ce PDF est protégé par un mot de passe : il peut être lu, mais pas enregistré après modification.",
  build: "Impossible de générer le PDF : ",
  saved: "Fichier enregistré.",
  noRoute: "L'enregistrement n'est pas disponible dans cette vue.",
  failed: "L'enregistrement a échoué.",
  hostFailed: "Le fichier n'a pas pu être écrit : ",
  signedTitle: "Document signé",
  signedText:
    "Ce document contient des signatures numériques. Les modifications faites depuis invalideront ces signatures si vous enregistrez.",
};

/** File-name extension → what the system's save picker offers. */
const SAVE_TYPES = {
  png: { description: "Image PNG", accept: { "image/png": [".png"] } },
  zip: { description: "Archive ZIP", accept: { "application/zip": [".zip"] } },
  pdf: { description: "Document PDF", accept: { "application/pdf": [".pdf"] } },
};

// ---- Pure pieces -------------------------------------------------------------------------------

/** The base name offered for a document: the chosen one, the last saved one, or its name made safe. */
function defaultBase(name, saveName, docName) {
  if (name) return name;
  if (saveName) return saveName;
  return String(docName || "document")
    .replace(/[\\/:*?"<>|]+/g, "-")
    .replace(/-modifie$/, "");
}

/** The lower-cased extension of a file name, or "". */
function extOf(filename) {
  const m = /\.([a-z0-9]+)$/i.exec(filename || "");
  return m ? m[1].toLowerCase() : "";
}

/** True when the document carries edits a signature does not cover. */
function sigHasEdits(annots, fv) {
  return (annots?.length || 0) > 0 || Object.keys(fv || {}).length > 0;
}

/** The message after a successful save, with what the file could not take and the font notice. */
function savedMessage(built) {
  return [MSG.saved, built?.notice, built?.fonts].filter(Boolean).join(" ");
}

// ---- Downloads ---------------------------------------------------------------------------------

function declined() {
  const e = new Error("declined");
  e.code = "declined";
  return e;
}

function hasPicker() {
  return typeof window !== "undefined" && typeof window.showSaveFilePicker === "function";
}

async function writeHandle(handle, data) {
  const w = await handle.createWritable();
  await w.write(data);
  await w.close();
}

const desktopDL = {
  share: false,
  async save({ filename, data }) {
    if (hasPicker()) {
      const type = SAVE_TYPES[extOf(filename)];
      let handle;
      try {
        handle = await window.showSaveFilePicker({ suggestedName: filename, ...(type ? { types: [type] } : {}) });
      } catch (e) {
        if (e?.name === "AbortError") throw declined();
        throw e;
      }
      await writeHandle(handle, data);
      return;
    }
    const url = URL.createObjectURL(data);
    const a = document.createElement("a");
    a.href = url;
    a.download = filename;
    a.style.display = "none";
    document.body.append(a);
    a.click();
    setTimeout(() => {
      URL.revokeObjectURL(url);
      a.remove();
    }, 4000);
  },
};

/** The downloader of this page, or null when files cannot be handed over here. */
const DL = isDesktop() ? desktopDL : null;

// ---- Choosing the bytes ------------------------------------------------------------------------

// The generic question of the signing workflow plugs in here; a plain confirmation meanwhile.
let askSigned = async () => window.confirm(MSG.signedTitle + "\n\n" + MSG.signedText);

function setSignedQuestion(fn) {
  askSigned = fn;
}

/** Steps that need no bytes yet: a document is open, edits are ended, it may be written. */
function readyToSave() {
  if (!S.pdf) return false;
  commitText();
  commitEdit();
  if (S.enc) {
    toast(MSG.enc, 5000);
    return false;
  }
  return true;
}

/** `{bytes, notice, fonts}` to write, or null when the user stopped or the build failed (told). */
async function produceBytes(over) {
  if (over) return { bytes: over };
  const edited = sigHasEdits(S.annots, S.fv);
  if (S.signed && edited && !(await askSigned())) return null;
  busy(true, "Préparation du fichier…");
  try {
    if (S.signed && !edited) return { bytes: S.bytes.slice() };
    return await buildPdf();
  } catch (e) {
    console.error(e);
    toast(MSG.build + (e?.message || "erreur inconnue"), 5000);
    return null;
  } finally {
    busy(false);
  }
}

function markSaved(built) {
  S.dirty = false;
  syncUi();
  toast(savedMessage(built), built?.notice || built?.fonts ? 5500 : undefined);
}

function pdfBlob(bytes) {
  return new Blob([bytes], { type: "application/pdf" });
}

// ---- Save --------------------------------------------------------------------------------------

/** Saves through the system's picker: true when written, null when cancelled, false on failure. */
async function viaPicker(base, built) {
  let handle;
  try {
    handle = await window.showSaveFilePicker({ suggestedName: base + ".pdf", types: [SAVE_TYPES.pdf] });
  } catch (e) {
    if (e?.name === "AbortError") return null;
    console.error(e);
    return false;
  }
  try {
    await writeHandle(handle, pdfBlob(built.bytes));
  } catch (e) {
    console.error(e);
    return false;
  }
  S.fileHandle = handle;
  S.fileToken = null;
  S.saveName = cleanName(handle.name) || base;
  markSaved(built);
  return true;
}

async function viaHandle(built) {
  const h = S.fileHandle;
  try {
    const opts = { mode: "readwrite" };
    let perm = await h.queryPermission?.(opts);
    if (perm !== "granted") perm = await h.requestPermission?.(opts);
    if (perm !== "granted") return false;
    await writeHandle(h, pdfBlob(built.bytes));
    markSaved(built);
    return true;
  } catch (e) {
    console.error(e);
    return false;
  }
}

async function viaDownloader(base, built) {
  if (!DL) {
    toast(MSG.noRoute);
    return;
  }
  try {
    await DL.save({ filename: base + ".pdf", data: pdfBlob(built.bytes) });
  } catch (e) {
    if (e?.code === "declined") return;
    console.error(e);
    toast(MSG.failed);
    return;
  }
  S.saveName = base;
  markSaved(built);
}

/**
 * Save. `name`: a base name chosen by the user, which skips the direct routes. `over`: ready bytes
 * to write instead of building them.
 */
async function savePdf(name, over) {
  if (!readyToSave()) return;
  const built = await produceBytes(over);
  if (!built) return;
  const base = defaultBase(name, S.saveName, S.name);
  if (!name) {
    if (S.fileToken && !String(S.fileToken).startsWith("native:")) {
      try {
        await hostSavePath(S.fileToken, built.bytes);
        markSaved(built);
      } catch (e) {
        // The file on disk is as it was (the host writes beside it, then swaps): say so and keep
        // the changes marked, rather than trying another route behind the user's back.
        console.error(e);
        toast(MSG.hostFailed + (e?.message || "erreur inconnue"), 6000);
      }
      return;
    }
    if (S.fileHandle && (await viaHandle(built))) return;
    if (hasPicker()) {
      const done = await viaPicker(base, built);
      if (done !== false) return;
    }
  }
  await viaDownloader(base, built);
}

/** Save as: always a new name and place. */
async function saveAs() {
  if (!readyToSave()) return;
  const base = defaultBase(null, S.saveName, S.name);
  if (hasPicker()) {
    const built = await produceBytes();
    if (!built) return;
    const done = await viaPicker(base, built);
    if (done !== false) return;
  }
  const chosen = await askName(base);
  if (chosen) await savePdf(chosen);
}

// ---- Keys --------------------------------------------------------------------------------------

function initSave() {
  document.addEventListener("keydown", (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey || e.key.toLowerCase() !== "s") return;
    e.preventDefault();
    if (e.shiftKey) saveAs();
    else savePdf();
  });
}

export { SAVE_TYPES, defaultBase, extOf, sigHasEdits, savedMessage, savePdf, saveAs, DL, desktopDL, setSignedQuestion, initSave };
