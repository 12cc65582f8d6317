// The interface shell: the window title, the two tool bars and their enabling rules, the tools and
// their one-time hints, the "Ouvrir" and "Spécial" menus, the empty workspace and the capture bar.
import { showAbout } from "./about.js";
import { openPhotos } from "./capture.js";
import { invoiceToCn } from "./creditnote.js";
import { extractImages } from "./extract.js";
import { openFonts } from "./fonts.js";
import { hostTitle, isDesktop } from "./hostapi.js";
import { fillIcons, iconSvg, LOGO_SVG } from "./icons.js";
import { openImgMenu } from "./images.js";
import { openRecentEntry, pickAndOpen } from "./opening.js";
import { emailPdf } from "./mail.js";
import { closeAllPops, closePop, initMenus, isOpen, openPop, registerPop } from "./menus.js";
import { fillOcrSelects, runOcr } from "./ocr.js";
import { copyPagesToClip, mergePdf, pageClip, pageOp, pastePages } from "./pageops.js";
import { printPdf } from "./print.js";
import { renderProps } from "./props.js";
import { getRecent } from "./recent.js";
import { fitPage, goto, selIdx, stepZoom, toggleThumbs } from "./render.js";
import { saveAs, savePdf } from "./save.js";
import { closeSearch, openSearch } from "./search.js";
import { initSettings } from "./settings.js";
import { fitPage2, goto2, stepZoom2, toggleSearch2, toggleSplit } from "./split.js";
import { openSigDialog, openStampDialog } from "./stamps.js";
import { S } from "./state.js";
import { initShotBar } from "./shotbar.js";
import { setSyncUi } from "./sync.js";
import { renderTabs } from "./tabs.js";
import { commitEdit } from "./textedit.js";
import { toast } from "./ui.js";
import { redo, undo } from "./undo.js";
import { $, $$, coarsePointer, el } from "./util.js";

const APP_NAME = "Ondra Fel";
const NEED_DOC = "Ouvrez d'abord un PDF.";

const TOOL_HINT = {
  edit: "Touchez un texte du document pour le modifier.",
  text: "Touchez la page à l'endroit où ajouter du texte.",
  hl: "Touchez longuement un mot puis glissez pour surligner.",
  rect: "Faites glisser sur la page pour dessiner un rectangle.",
  pen: "Dessinez à main levée sur la page.",
  shot: "Faites glisser sur la page pour capturer une zone en image.",
  link: "Faites glisser sur la page pour créer un lien. Cliquez sur un lien existant pour le modifier ou le supprimer.",
  note: "Cliquez sur la page à l'endroit où ajouter un commentaire. Cliquez sur un commentaire existant pour le modifier ou le supprimer.",
};

// ---- Pure pieces -------------------------------------------------------------------------------

/** The window title for a document `name` (none when `hasDoc` is false), with " •" for unsaved changes. */
function titleText(hasDoc, name, dirty) {
  if (!hasDoc) return APP_NAME;
  return APP_NAME + " — " + (name || "document") + (dirty ? " •" : "");
}

/**
 * Which buttons are disabled, from the facts they depend on: `doc` (a document is open), `hi` and
 * `last` (history index and last index), `cur` and `count` (page of the active pane, page count),
 * `sel` (selected 0-based pages, ascending, never empty with a document) and `clipEmpty`.
 */
function disabledButtons({ doc, hi, last, cur, count, sel, clipEmpty }) {
  const no = !doc;
  return {
    bSave: no,
    bSaveAs: no,
    bPrint: no,
    bUndo: hi <= 0,
    bRedo: hi >= last,
    bThumbs: no,
    bPrev: no || cur <= 1,
    bNext: no || cur >= count,
    bZout: no,
    bZin: no,
    bFitP: no,
    bSearch: no,
    bRotL: no,
    bRotR: no,
    bMvUp: no || sel[0] === 0,
    bMvDn: no || sel[sel.length - 1] === count - 1,
    bBlank: no,
    bMerge: no,
    bCopyPg: no,
    bPastePg: no || clipEmpty,
    bDelPg: no || sel.length >= count,
    bSign: no,
    bStamp: no,
  };
}

// ---- Title and bars ----------------------------------------------------------------------------

let lastTitle = null;

function syncTitle() {
  const t = titleText(Boolean(S.pdf), S.name, S.dirty);
  if (t === lastTitle) return;
  lastTitle = t;
  document.title = t;
  if (isDesktop()) hostTitle(t);
}

function pane2() {
  return S.split && S.active === 2;
}

function uiFacts() {
  return {
    doc: Boolean(S.pdf),
    hi: S.hi,
    last: S.hist.length - 1,
    cur: pane2() ? S.cur2 : S.cur,
    count: S.pages.length,
    sel: S.pdf ? selIdx() : [],
    clipEmpty: !pageClip,
  };
}

function syncButtons() {
  for (const [id, off] of Object.entries(disabledButtons(uiFacts()))) {
    const b = document.getElementById(id);
    if (b) b.disabled = off;
  }
  $("#bOcr").hidden = !(S.pdf && S.scanned);
  $("#bSearch").classList.toggle("on", !$("#search").hidden);
  $("#bThumbs").classList.toggle("on", Boolean(S.pdf && S.thumbsOpen));
  $("#spSplit").classList.toggle("checked", Boolean(S.split));
}

/** Brings the interface up to date with `S`. */
function syncUi() {
  syncTitle();
  syncButtons();
  renderProps(false);
  renderTabs();
}

// ---- Tools -------------------------------------------------------------------------------------

/** "sel" on a touch screen, else "hand". */
function defTool() {
  return coarsePointer() ? "sel" : "hand";
}

/** Changes the current tool; "image" only opens the image menu. */
function setTool(t) {
  if (t === "image") {
    openImgMenu();
    return;
  }
  commitEdit();
  S.tool = t;
  $("#viewer").className = "tool-" + t;
  for (const b of $$("#tools [data-tool]")) b.classList.toggle("on", b.dataset.tool === t);
  if (S.pdf && TOOL_HINT[t] && !S.hinted[t]) {
    S.hinted[t] = 1;
    toast(TOOL_HINT[t], 3200);
  }
  renderProps(true);
}

// ---- Menus -------------------------------------------------------------------------------------

function menuItem(icon, text, title) {
  const b = el("button", "mi");
  b.type = "button";
  b.insertAdjacentHTML("afterbegin", iconSvg(icon));
  b.append(el("span", "lbl", text));
  if (title) b.title = title;
  return b;
}

async function toggleOpenMenu() {
  const menu = $("#openMenu");
  if (isOpen(menu)) return closePop(menu);
  const list = await getRecent();
  const box = $("#openRecent");
  box.textContent = "";
  if (!list.length) box.append(el("div", "mnote", "Aucun fichier récent"));
  for (const entry of list) {
    const item = menuItem("doc", entry.name, entry.name);
    item.addEventListener("click", () => {
      closePop(menu);
      openRecentEntry(entry);
    });
    box.append(item);
  }
  openPop(menu);
}

function specialAction(run) {
  return () => {
    closePop($("#spMenu"));
    if (!S.pdf) return toast(NEED_DOC);
    run();
  };
}

// ---- Wiring ------------------------------------------------------------------------------------

function paneDo(one, two) {
  return (...a) => (pane2() ? two(...a) : one(...a));
}

function on(id, type, fn) {
  document.getElementById(id).addEventListener(type, fn);
}

function wireTopbar() {
  on("bOpen", "click", toggleOpenMenu);
  on("bSave", "click", () => savePdf());
  on("bSaveAs", "click", () => saveAs());
  on("bPrint", "click", () => (S.pdf ? printPdf() : toast(NEED_DOC)));
  on("bUndo", "click", () => {
    commitEdit();
    undo();
  });
  on("bRedo", "click", () => {
    commitEdit();
    redo();
  });
  on("bThumbs", "click", () => {
    toggleThumbs();
    syncUi();
  });
  const gotoActive = paneDo(goto, goto2);
  on("bPrev", "click", () => gotoActive((pane2() ? S.cur2 : S.cur) - 1));
  on("bNext", "click", () => gotoActive((pane2() ? S.cur2 : S.cur) + 1));
  const pgIn = $("#pgIn");
  pgIn.addEventListener("change", () => {
    const cur = pane2() ? S.cur2 : S.cur;
    const n = parseInt(pgIn.value, 10);
    gotoActive(Number.isFinite(n) && n !== 0 ? n : cur);
  });
  pgIn.addEventListener("keydown", (e) => e.key === "Enter" && pgIn.blur());
  const zoomActive = paneDo(stepZoom, stepZoom2);
  const fitActive = paneDo(fitPage, fitPage2);
  on("bZout", "click", () => zoomActive(-1));
  on("bZin", "click", () => zoomActive(1));
  on("zLbl", "dblclick", () => S.pdf && fitActive());
  on("bFitP", "click", () => fitActive());
  on("bSearch", "click", () => {
    if (pane2()) toggleSearch2();
    else if ($("#search").hidden) openSearch(false);
    else closeSearch();
    syncUi();
  });
  on("bRotL", "click", () => pageOp("rotl", selIdx()));
  on("bRotR", "click", () => pageOp("rotr", selIdx()));
  on("bMvUp", "click", () => pageOp("up", selIdx()));
  on("bMvDn", "click", () => pageOp("down", selIdx()));
  on("bBlank", "click", () => pageOp("blank", selIdx()));
  on("bMerge", "click", () => mergePdf());
  on("bCopyPg", "click", () => copyPagesToClip());
  on("bPastePg", "click", () => pastePages());
  on("bDelPg", "click", () => pageOp("del", selIdx()));
  on("bSettings", "click", () => (isOpen($("#setMenu")) ? closePop($("#setMenu")) : openPop($("#setMenu"), true)));
}

function wireTools() {
  for (const b of $$("#tools [data-tool]")) b.addEventListener("click", () => setTool(b.dataset.tool));
  on("bSign", "click", () => openSigDialog());
  on("bStamp", "click", () => openStampDialog());
  on("bFonts", "click", () => openFonts());
  on("bOcr", "click", () => runOcr());
  on("bSpecial", "click", () => (isOpen($("#spMenu")) ? closePop($("#spMenu")) : openPop($("#spMenu"))));
}

function wireMenus() {
  registerPop($("#openMenu"), $("#bOpen"));
  registerPop($("#spMenu"), $("#bSpecial"));
  registerPop($("#setMenu"), $("#bSettings"));
  initMenus();
  on("omPhoto", "click", () => {
    closePop($("#openMenu"));
    $("#fPhoto").click();
  });
  on("omBrowse", "click", () => {
    closePop($("#openMenu"));
    pickAndOpen();
  });
  on("spCn", "click", specialAction(invoiceToCn));
  on("spSplit", "click", specialAction(() => toggleSplit()));
  on("spMail", "click", specialAction(emailPdf));
  on("spZip", "click", specialAction(extractImages));
  on("setAbout", "click", () => {
    closeAllPops();
    showAbout();
  });
}

function wireEmpty() {
  on("bOpen2", "click", () => pickAndOpen());
  on("bPhoto2", "click", () => $("#fPhoto").click());
  on("bCam2", "click", () => $("#fCam").click());
  $("#bCam2").hidden = !coarsePointer();
  for (const id of ["fPhoto", "fCam"]) {
    const input = document.getElementById(id);
    input.addEventListener("change", () => {
      const files = Array.from(input.files);
      input.value = "";
      if (files.length) openPhotos(files);
    });
  }
}

function initShell() {
  setSyncUi(syncUi);
  $("#brandLogo").innerHTML = LOGO_SVG;
  fillIcons();
  initSettings();
  fillOcrSelects();
  wireTopbar();
  wireTools();
  wireMenus();
  wireEmpty();
  initShotBar();
  setTool(defTool());
  syncUi();
}

export { APP_NAME, TOOL_HINT, titleText, disabledButtons, syncTitle, syncUi, defTool, setTool, initShell };
