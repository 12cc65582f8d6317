// The font registry `S.fonts` and the fonts dialog. The registry holds every font file the page
// has: the built-in free families (fetched from `fonts/` on first use), fonts embedded whole in the
// open PDF, fonts the user imports (kept by the host between runs) and the computer's own fonts.
// Matching rules are pure (fontmatch.js); this module owns the faces, the files and the dialog.
import { renderAllAnnots } from "./annots.js";
import { fontEntryFacts, styleFlags } from "./fontfile.js";
import { baseOff, clearBaseOff, isStdKind, setFamilyLookup, userFamily } from "./fontkeys.js";
import {
  bundledFiles,
  bundledLoaded,
  isBundledFam,
  matchKind,
  pickFont,
  safeFile,
  SUBSET_TAG,
  userFamilies,
} from "./fontmatch.js";
import { addedMessage, chipFacts, keepFailure, localMessage } from "./fontnotes.js";
import { pushHist } from "./history.js";
import { hostFontDelete, hostFontDirs, hostFontGet, hostFontList, hostFontPut } from "./hostapi.js";
import { iconSvg } from "./icons.js";
import { renderProps } from "./props.js";
import { S } from "./state.js";
import { setFontSeen } from "./textlayer.js";
import { busy, toast } from "./ui.js";
import { $, el } from "./util.js";

const FONTKIT_FAIL = "Impossible de charger le module de polices (connexion nécessaire).";
const NONE_VALID = "Aucune police valide trouvée (formats acceptés : .ttf et .otf).";
const NO_LOCAL_API = "Cette fonction n'est pas disponible dans ce navigateur.";
const LOCAL_BUSY = "Import déjà en cours, merci de patienter…";
const LOCAL_REFUSED =
  "Accès aux polices refusé ou indisponible dans cette vue. Importez plutôt les fichiers de police.";
const EMPTY_LIST =
  "Aucune police ajoutée. Les polices standard (Helvetica, Times, Courier) et les polices libres intégrées " +
  "(Liberation, Carlito, Caladea, Open Sans, Roboto…) sont toujours disponibles.";
const NO_WRITABLE_DIR =
  "Aucun des dossiers de polices n'est accessible en écriture : les polices ajoutées ne seront pas conservées au redémarrage.";

let fontSeq = 0;

// ---- The registry --------------------------------------------------------------------------------

function takeOut(ent) {
  const i = S.fonts.indexOf(ent);
  if (i >= 0) S.fonts.splice(i, 1);
}

function builtInFamily(fam) {
  return bundledLoaded(fam, S.fonts);
}

/** Loads the font parser once; a failed attempt is forgotten so that the next call tries again. */
let fontkitLoad = null;
function loadFontkit() {
  if (globalThis.fontkit) return Promise.resolve(globalThis.fontkit);
  if (!fontkitLoad) {
    const script = document.createElement("script");
    fontkitLoad = new Promise((resolve, reject) => {
      script.onload = () => (globalThis.fontkit ? resolve(globalThis.fontkit) : reject(new Error("fontkit missing")));
      script.onerror = () => reject(new Error("lib/fontkit.js could not be loaded"));
      script.src = "lib/fontkit.js";
      document.head.append(script);
    }).catch((e) => {
      fontkitLoad = null;
      script.remove();
      throw e;
    });
  }
  return fontkitLoad;
}

/**
 * Registers font bytes (fontkit must be loaded): answers the new entry, or null when a font of
 * the same PostScript name is registered already. Throws when the bytes are not a readable font.
 * The entry is listed at once; its face loads in the background and, should the browser refuse
 * it, the entry is taken out again (`ready` then answers false).
 */
function registerFontBytes(bytes, fileName) {
  const facts = fontEntryFacts(bytes, fileName, globalThis.fontkit, S.fonts);
  if (!facts) return null;
  const data = new Uint8Array(bytes);
  const ent = { id: ++fontSeq, ...facts, bytes: data, bundled: false, embedded: false, file: "", local: false };
  const face = new FontFace(facts.cssFam, data.slice().buffer, {
    weight: facts.bold ? "700" : "400",
    style: facts.italic ? "italic" : "normal",
  });
  ent.ready = face.load().then(
    (f) => {
      document.fonts.add(f);
      return true;
    },
    (e) => {
      console.warn("fonts: face refused", fileName, e);
      takeOut(ent);
      return false;
    },
  );
  S.fonts.push(ent);
  return ent;
}

// ---- Built-in families ---------------------------------------------------------------------------

const bundledLoads = new Map();

async function fetchFontFile(url) {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${url}: HTTP ${res.status}`);
  return new Uint8Array(await res.arrayBuffer());
}

/** Loads a built-in family's four files once; concurrent calls share the load, a failed one is forgotten. */
function ensureBundled(fam) {
  if (builtInFamily(fam)) return Promise.resolve(true);
  if (!isBundledFam(fam)) return Promise.reject(new Error("unknown font"));
  let load = bundledLoads.get(fam);
  if (!load) {
    load = (async () => {
      await loadFontkit();
      const files = bundledFiles(fam);
      const datas = await Promise.all(files.map((f) => fetchFontFile(f.url)));
      const ents = [];
      files.forEach((f, i) => {
        const ent = registerFontBytes(datas[i], f.file);
        if (ent) {
          ent.bundled = true;
          ents.push(ent);
        }
      });
      await Promise.all(ents.map((e) => e.ready));
      return true;
    })().finally(() => bundledLoads.delete(fam));
    bundledLoads.set(fam, load);
  }
  return load;
}

/** Starts loading a built-in family in the background; the document is refreshed once it is there. */
function wantBundled(fam) {
  if (!fam || builtInFamily(fam) || bundledLoads.has(fam)) return;
  ensureBundled(fam).then(
    () => afterFontsChanged(),
    (e) => console.warn("fonts: built-in family", fam, e),
  );
}

// A page's named font was met: its free look-alike starts loading unless a registry family fits.
const namesSeen = new Set();
function fontSeen(f) {
  if (namesSeen.has(f.name)) return;
  namesSeen.add(f.name);
  matchKind({ name: f.name, kind: f.kind }, S.fonts, { want: wantBundled });
}

// ---- After a change of the registry ------------------------------------------------------------------

/** Switches an annotation to another key, keeping its baseline where it is. */
function rekey(a, kind) {
  const baseline = a.y + baseOff(a.kind, a.bold, a.italic) * a.size;
  a.kind = kind;
  a.y = baseline - baseOff(kind, a.bold, a.italic) * a.size;
}

function redrawAll() {
  renderAllAnnots();
  renderProps(true);
  renderFontList();
}

/**
 * To call after any change of the registry: edits of the current tab still in a standard font
 * take a better match when one came, baselines unchanged, as one undo step.
 */
function afterFontsChanged() {
  clearBaseOff();
  let changed = false;
  for (const a of S.annots) {
    if (a.type !== "edit" || !a.fname || !isStdKind(a.kind)) continue;
    const kind = matchKind({ name: a.fname, kind: a.kind }, S.fonts, { want: wantBundled });
    if (kind !== a.kind) {
      rekey(a, kind);
      changed = true;
    }
  }
  if (changed) pushHist();
  redrawAll();
}

// ---- Fonts embedded whole in the open PDF ------------------------------------------------------------

const importedBytes = new WeakSet();

function fontNameOf(dict, lib) {
  const v = dict.get(lib.PDFName.of("FontName"));
  return v instanceof lib.PDFName ? v.decodeText() : "";
}

/** Registers the fonts that the open PDF embeds whole (never subsets); answers how many were added. */
async function importEmbeddedFonts() {
  const bytes = S.bytes;
  if (!bytes || importedBytes.has(bytes)) return 0;
  importedBytes.add(bytes);
  const lib = globalThis.PDFLib;
  const added = [];
  try {
    await loadFontkit();
    if (typeof lib?.decodePDFRawStream !== "function") return 0;
    const doc = await lib.PDFDocument.load(bytes.slice(), { ignoreEncryption: true, updateMetadata: false });
    for (const [, obj] of doc.context.enumerateIndirectObjects()) {
      if (!(obj instanceof lib.PDFDict)) continue;
      const ref = obj.get(lib.PDFName.of("FontFile2")) || obj.get(lib.PDFName.of("FontFile3"));
      if (!ref) continue;
      const name = fontNameOf(obj, lib);
      if (SUBSET_TAG.test(name)) continue;
      const stream = doc.context.lookup(ref);
      if (!(stream instanceof lib.PDFRawStream)) continue;
      try {
        const ent = registerFontBytes(lib.decodePDFRawStream(stream).decode(), name || "embedded");
        if (ent) {
          ent.embedded = true;
          added.push(ent);
        }
      } catch (e) {
        console.warn("fonts: embedded font", name, e);
      }
    }
  } catch (e) {
    console.warn("fonts: embedded fonts", e);
  }
  const ok = await Promise.all(added.map((e) => e.ready));
  const n = ok.filter(Boolean).length;
  if (n) afterFontsChanged();
  return n;
}

// ---- Fonts kept between runs ---------------------------------------------------------------------

/** Keeps a font for the next runs; answers false, after saying so, when it cannot be kept. */
async function persistFont(ent, name, bytes) {
  ent.file = safeFile(name);
  try {
    await hostFontPut(ent.file, bytes);
    return true;
  } catch (e) {
    const refused = e?.name === "HostError";
    const why = refused ? e.text || String(e.status) : e?.message || String(e);
    toast(keepFailure(name, refused, why), 6000);
    return false;
  }
}

/** Once at start: the fonts the user added in earlier runs. Nothing is shown; troubles are logged. */
async function restoreSavedFonts() {
  try {
    const names = await hostFontList();
    if (!names.length) return;
    await loadFontkit();
    const ents = [];
    for (const name of names) {
      try {
        const ent = registerFontBytes(await hostFontGet(name), name);
        if (ent) {
          ent.file = name;
          ents.push(ent);
        }
      } catch (e) {
        console.warn("fonts: kept font", name, e);
      }
    }
    await Promise.all(ents.map((e) => e.ready));
    afterFontsChanged();
  } catch (e) {
    console.warn("fonts: kept fonts", e);
  }
}

/** Imports font files chosen by the user, keeps them, and says how it went. */
async function addFontFiles(files) {
  busy(true, "Lecture des polices…");
  try {
    await loadFontkit();
  } catch (e) {
    console.warn("fonts:", e);
    busy(false);
    toast(FONTKIT_FAIL, 5000);
    return;
  }
  let n = 0;
  let kept = 0;
  for (const file of files) {
    try {
      const bytes = new Uint8Array(await file.arrayBuffer());
      const ent = registerFontBytes(bytes, file.name);
      if (!ent || !(await ent.ready)) continue;
      n += 1;
      if (await persistFont(ent, file.name, bytes)) kept += 1;
    } catch (e) {
      console.warn("fonts: file", file.name, e);
    }
  }
  busy(false);
  if (!n) {
    toast(NONE_VALID, 4500);
    return;
  }
  afterFontsChanged();
  toast(addedMessage(n, kept), 5000);
}

// ---- Fonts of the computer -------------------------------------------------------------------------

let localImport = false;

function quotedFamily(fam) {
  return `"${String(fam).replace(/["\\]/g, "\\$&")}"`;
}

function localEntry(fd) {
  const flags = styleFlags([fd.style, fd.postscriptName]);
  return {
    id: ++fontSeq,
    family: fd.family,
    ps: fd.postscriptName,
    ...flags,
    cssFam: quotedFamily(fd.family),
    bytes: null,
    ready: Promise.resolve(true),
    bundled: false,
    embedded: false,
    file: "",
    local: true,
    fd,
  };
}

/** Offers the computer's fonts (the browser may ask the user first); their files are kept afterwards. */
async function loadLocalFonts() {
  if (typeof globalThis.queryLocalFonts !== "function") {
    toast(NO_LOCAL_API);
    return;
  }
  if (localImport) {
    toast(LOCAL_BUSY, 2500);
    return;
  }
  localImport = true;
  busy(true, "Lecture des polices de l'ordinateur…");
  const added = [];
  try {
    const list = await globalThis.queryLocalFonts();
    for (const fd of list) {
      if (!fd?.postscriptName || S.fonts.some((e) => e.ps === fd.postscriptName)) continue;
      const ent = localEntry(fd);
      S.fonts.push(ent);
      added.push(ent);
    }
  } catch (e) {
    console.warn("fonts: computer fonts", e);
    busy(false);
    localImport = false;
    toast(LOCAL_REFUSED, 5500);
    return;
  }
  if (added.length) afterFontsChanged();
  busy(false);
  let read = 0;
  let kept = 0;
  try {
    for (const ent of added) {
      try {
        ent.bytes = new Uint8Array(await (await ent.fd.blob()).arrayBuffer());
        read += 1;
        const name = `${ent.family} - ${ent.ps || ent.fd.style || "Regular"}.ttf`;
        if (await persistFont(ent, name, ent.bytes)) kept += 1;
      } catch (e) {
        console.warn("fonts: computer font", ent.ps, e);
      }
    }
  } finally {
    localImport = false;
  }
  toast(localMessage(added.length, read, kept), 5500);
}

// ---- Removing a family ---------------------------------------------------------------------------------

/** Takes a family out: its kept files go, and this tab's texts in it are set in Helvetica. */
async function removeFamily(fam) {
  const ents = S.fonts.filter((e) => e.family === fam);
  await Promise.all(ents.filter((e) => e.file).map((e) => hostFontDelete(e.file).catch(() => {})));
  const key = `u:${fam}`;
  const moved = S.annots.filter((a) => (a.type === "text" || a.type === "edit") && a.kind === key);
  // The old baselines are measured while the family is still there.
  const baselines = moved.map((a) => a.y + baseOff(a.kind, a.bold, a.italic) * a.size);
  for (const e of ents) takeOut(e);
  clearBaseOff();
  moved.forEach((a, i) => {
    a.kind = "helv";
    a.y = baselines[i] - baseOff("helv", a.bold, a.italic) * a.size;
  });
  if (moved.length) pushHist();
  redrawAll();
}

// ---- For the writer -----------------------------------------------------------------------------------

function usedFamilies(annots) {
  const fams = new Set();
  for (const a of annots) {
    if (a.type !== "text" && a.type !== "edit") continue;
    const fam = userFamily(a.kind);
    if (fam !== null) fams.add(fam);
  }
  return fams;
}

/**
 * Before writing: the parser and every built-in family that the annotations use. Failures leave
 * those texts to be written in Helvetica, which the writer reports.
 */
async function prepareFonts(annots) {
  const fams = usedFamilies(annots || []);
  if (!fams.size) return;
  try {
    await loadFontkit();
  } catch (e) {
    console.warn("fonts: parser for writing", e);
    return;
  }
  const missing = [...fams].filter((f) => isBundledFam(f) && !builtInFamily(f));
  const got = await Promise.all(
    missing.map((f) =>
      ensureBundled(f).catch((e) => {
        console.warn("fonts: built-in family for writing", f, e);
        return false;
      }),
    ),
  );
  if (got.some(Boolean)) afterFontsChanged();
}

/** The registry face to embed for a family and style, with its bytes (read now for a computer font). */
async function fontForWrite(family, bold, italic) {
  const ent = pickFont(family, bold, italic, S.fonts);
  if (!ent) return null;
  if (!ent.bytes && ent.local && ent.fd) ent.bytes = new Uint8Array(await (await ent.fd.blob()).arrayBuffer());
  return ent.bytes ? ent : null;
}

// ---- Is a family on this computer -----------------------------------------------------------------

let probeCtx = null;
const PROBE = "mmmmmmmmmmlli";

function isInstalled(fam) {
  if (!probeCtx) probeCtx = document.createElement("canvas").getContext("2d");
  const name = quotedFamily(String(fam ?? "").replace(/["']/g, ""));
  return ["monospace", "serif", "sans-serif"].some((generic) => {
    probeCtx.font = `72px ${generic}`;
    const alone = probeCtx.measureText(PROBE).width;
    probeCtx.font = `72px ${name}, ${generic}`;
    return probeCtx.measureText(PROBE).width !== alone;
  });
}

// ---- The font chip ------------------------------------------------------------------------------------

/** The chip that tells which font a rewritten text uses; null for anything but an edit with a PDF font name. */
function fontChip(a) {
  if (a?.type !== "edit" || !a.fname) return null;
  const facts = chipFacts(a.fname, a.kind, { bundled: builtInFamily, installed: isInstalled });
  const chip = el("button", "btn chip");
  chip.type = "button";
  chip.title = facts.title;
  chip.insertAdjacentHTML("afterbegin", iconSvg("font"));
  chip.append(el("span", "lbl", facts.text));
  chip.addEventListener("click", () => openFonts());
  return chip;
}

// ---- The fonts dialog -----------------------------------------------------------------------------------

function familyRow(fam) {
  const ents = S.fonts.filter((e) => e.family === fam);
  const local = ents.some((e) => e.local);
  const row = el("div", "frow");
  const name = el("div", "fname", fam);
  name.style.fontFamily = ents[0]?.cssFam || "";
  const faces = el("span", "fsmall", ` ${ents.length} style${ents.length > 1 ? "s" : ""}${local ? " · ordinateur" : ""}`);
  name.append(faces);
  row.append(name);
  if (!local) {
    const rm = el("button", "btn icon");
    rm.type = "button";
    rm.title = "Retirer";
    rm.setAttribute("aria-label", `Retirer ${fam}`);
    rm.insertAdjacentHTML("afterbegin", iconSvg("trash"));
    rm.addEventListener("click", () => removeFamily(fam));
    row.append(rm);
  }
  return row;
}

/** Fills the dialog's list of added families (built-in ones are not listed). */
function renderFontList() {
  const list = $("#fnList");
  if (!list) return;
  const fams = userFamilies(S.fonts);
  if (!fams.length) list.replaceChildren(el("p", "fempty", EMPTY_LIST));
  else list.replaceChildren(...fams.map(familyRow));
}

let whereAsked = false;
async function fillWhere() {
  if (whereAsked) return;
  whereAsked = true;
  try {
    const r = await hostFontDirs();
    const dirs = (Array.isArray(r?.dirs) ? r.dirs : []).filter((d) => d?.writable).map((d) => d.dir);
    $("#fnWhere").textContent =
      r?.writable && dirs.length ? "Enregistrées dans : " + dirs.join(" et ") : NO_WRITABLE_DIR;
  } catch (e) {
    console.warn("fonts: folders", e);
  }
}

function closeFonts() {
  $("#modal4").hidden = true;
}

/** Opens the fonts dialog. */
function openFonts() {
  $("#fnLocal").hidden = typeof globalThis.queryLocalFonts !== "function";
  renderFontList();
  fillWhere();
  $("#modal4").hidden = false;
  $("#fnClose").focus();
}

function wireDialog() {
  const input = $("#fFont");
  $("#fnAdd").addEventListener("click", () => input.click());
  input.addEventListener("change", () => {
    const files = [...input.files];
    input.value = "";
    if (files.length) addFontFiles(files);
  });
  $("#fnLocal").addEventListener("click", () => loadLocalFonts());
  $("#fnClose").addEventListener("click", closeFonts);
  $("#modal4").addEventListener("keydown", (e) => {
    if (e.key === "Escape") {
      e.stopPropagation();
      closeFonts();
    }
  });
}

/** Once at start: the registry plugs into the screen fonts and the text layer, and kept fonts come back. */
function initFonts() {
  setFamilyLookup((fam) => S.fonts.find((e) => e.family === fam)?.cssFam || null);
  setFontSeen(fontSeen);
  wireDialog();
  restoreSavedFonts();
}

export {
  addFontFiles,
  afterFontsChanged,
  ensureBundled,
  fontChip,
  fontForWrite,
  importEmbeddedFonts,
  initFonts,
  isInstalled,
  loadFontkit,
  loadLocalFonts,
  openFonts,
  persistFont,
  prepareFonts,
  registerFontBytes,
  removeFamily,
  renderFontList,
  restoreSavedFonts,
  wantBundled,
};
