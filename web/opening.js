// Every way a PDF comes in: the launcher's hand-over (the heartbeat), the Open dialog, the recent
// list, the page's own file input and a drop; each file opens in a new tab after the active one.
// Also the warning before the window closes with unsaved changes.
import { hostFile, hostHeartbeat, hostPickOpen, hostStash, isDesktop } from "./hostapi.js";
import { loadBytesNow } from "./loader.js";
import { serial } from "./queue.js";
import { pushRecent } from "./recent.js";
import { S } from "./state.js";
import { syncUi } from "./sync.js";
import { attachTab, detachTab, renderTabs, showEmpty } from "./tabs.js";
import { toast } from "./ui.js";
import { $, uid } from "./util.js";

const HEARTBEAT_MS = 2000;

// ---- Pure pieces -------------------------------------------------------------------------------

/** The document name of a file: its name without a final ".pdf" (any case), or "document". */
function docName(fileName) {
  return String(fileName ?? "").replace(/\.pdf$/i, "") || "document";
}

/** A file counts as a PDF by its type ("…pdf") or its name ("….pdf"), in any case. */
function isPdfFile(file) {
  return /pdf$/i.test(file?.type || "") || /\.pdf$/i.test(file?.name || "");
}

// ---- Opening files -----------------------------------------------------------------------------

/** A file that the host holds: its bytes are fetched when the load reaches it. */
function hostFileLike(token, name) {
  return { name: String(name ?? ""), type: "application/pdf", arrayBuffer: async () => (await hostFile(token)).buffer };
}

function bytesFileLike(name, bytes) {
  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  return { name: String(name ?? ""), type: "application/pdf", arrayBuffer: async () => buffer };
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

function initOpening() {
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

export { docName, isPdfFile, openFile, tryOpen, pickAndOpen, openRecentEntry, initOpening };
