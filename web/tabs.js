// Tabs: parking and showing documents, closing them, and the tab strip with drag reordering.
import { renderAllAnnots } from "./annots.js";
import { confirmDiscard } from "./dialogs.js";
import { iconSvg } from "./icons.js";
import { destroyPdf } from "./pdfdoc.js";
import { serial } from "./queue.js";
import { buildPages, buildThumbs, paintThumbSel, renderVisible, showCur } from "./render.js";
import { runSearch } from "./search.js";
import { toggleSplit } from "./split.js";
import { S, blankDoc, putDoc, resetPageFlags, takeDoc } from "./state.js";
import { syncUi } from "./sync.js";
import { commitEdit } from "./textedit.js";
import { $, $$, el } from "./util.js";

// ---- Pure pieces -------------------------------------------------------------------------------

/**
 * After closing tab `i` of `n` while tab `ti` is active: `show` is the index of the tab to show (-1
 * for none, or when the closed tab was not the active one) and `ti` the active index meanwhile.
 */
function afterClose(n, ti, i) {
  if (i === ti) return { ti: -1, show: n - 1 > 0 ? Math.min(i, n - 2) : -1 };
  return { ti: i < ti ? ti - 1 : ti, show: -1 };
}

/** Where a tab dragged from `from` lands when dropped on tab `idx`, in its right half or not. */
function dropPos(from, idx, rightHalf) {
  let pos = idx + (rightHalf ? 1 : 0);
  if (from < pos) pos -= 1;
  return pos;
}

/** The list with the item at `from` moved to `pos`, or null when nothing moves. */
function reorder(list, from, pos) {
  if (from === pos || from < 0 || pos < 0 || from >= list.length || pos >= list.length) return null;
  const next = list.slice();
  const [item] = next.splice(from, 1);
  next.splice(pos, 0, item);
  return next;
}

/** What the strip shows, as one text: it is redrawn only when this changes. */
function stripSignature(shown, ti, docs) {
  return [shown, ti, ...docs.map((d) => d.name + (d.dirty ? "*" : ""))].join("\u0001");
}

// ---- The workspace -----------------------------------------------------------------------------

function docOf(i) {
  return i === S.ti ? S : S.tabs[i].snap;
}

function showEmpty(on) {
  $("#empty").hidden = !on;
}

/** Empties the workspace: no split view, no pages, blank document fields. */
function clearActive() {
  if (S.split) toggleSplit(false);
  resetPageFlags();
  S.gen += 1;
  Object.assign(S, blankDoc());
  S.hits = [];
  S.hix = -1;
  $("#pages").textContent = "";
  $("#thumbs").textContent = "";
}

/** Parks the active document in its tab and empties the workspace. */
function detachTab() {
  commitEdit();
  const tab = S.tabs[S.ti];
  if (tab) tab.snap = { ...takeDoc(), scroll: $("#viewer").scrollTop };
  clearActive();
  S.ti = -1;
}

/** Puts tab `i`'s parked document back into `S` and shows it. */
function attachTab(i) {
  const tab = S.tabs[i];
  if (!tab || !tab.snap) return;
  const snap = tab.snap;
  putDoc(snap);
  tab.snap = null;
  S.ti = i;
  resetPageFlags();
  S.gen += 1;
  S.hits = [];
  S.hix = -1;
  showEmpty(false);
  buildPages();
  buildThumbs();
  paintThumbSel();
  renderAllAnnots();
  $("#viewer").scrollTop = snap.scroll || 0;
  showCur(S.cur);
  syncUi();
  renderVisible();
  if (S.q && !$("#search").hidden) runSearch(S.q);
}

/** Parks the active document and shows tab `i`. */
function switchTab(i) {
  return serial(() => {
    if (i === S.ti || !S.tabs[i]) return;
    detachTab();
    attachTab(i);
    renderTabs();
  });
}

/** Closes tab `i`, asking first when it has unsaved changes; answers whether it closed. */
function closeTab(i) {
  return serial(async () => {
    const tab = S.tabs[i];
    if (!tab) return false;
    const active = i === S.ti;
    if (active) commitEdit();
    const doc = docOf(i);
    if (doc.dirty) {
      $("#cfMsg").textContent =
        "« " + doc.name + " » contient des modifications non enregistrées. Les fermer les fera perdre.";
      if (!(await confirmDiscard(true))) return false;
    }
    const pdf = doc.pdf;
    if (active) clearActive();
    await destroyPdf(pdf);
    const at = S.tabs.indexOf(tab);
    const next = afterClose(S.tabs.length, S.ti, at);
    S.tabs.splice(at, 1);
    S.ti = next.ti;
    if (active) {
      if (next.show >= 0) {
        attachTab(next.show);
      } else {
        showEmpty(true);
        syncUi();
        if (S.q) runSearch(S.q);
      }
    }
    renderTabs();
    return true;
  });
}

/** Moves a tab to another place in the strip. */
function moveTab(from, pos) {
  const next = reorder(S.tabs, from, pos);
  if (!next) return;
  const activeTab = S.tabs[S.ti];
  S.tabs = next;
  S.ti = activeTab ? next.indexOf(activeTab) : -1;
  lastSig = null;
  renderTabs();
}

// ---- The strip ---------------------------------------------------------------------------------

let lastSig = null;
let dragFrom = -1;

/** Redraws the tab strip when anything it shows has changed. */
function renderTabs() {
  const strip = $("#tabs");
  const shown = S.tabs.length > 1;
  const docs = S.tabs.map((_, i) => docOf(i));
  const sig = stripSignature(shown, S.ti, docs);
  if (sig === lastSig) return;
  lastSig = sig;
  strip.hidden = !shown;
  strip.textContent = "";
  docs.forEach((d, i) => {
    const t = el("div", "tab" + (i === S.ti ? " on" : ""));
    t.setAttribute("role", "tab");
    t.setAttribute("aria-selected", String(i === S.ti));
    t.title = d.name + ".pdf";
    t.dataset.idx = i;
    t.draggable = true;
    if (d.dirty) {
      const dot = el("span", "dot");
      dot.title = "Modifications non enregistrées";
      t.append(dot);
    }
    t.append(el("span", "tname", d.name));
    const x = el("button", "tclose");
    x.type = "button";
    x.setAttribute("aria-label", "Fermer l'onglet");
    x.title = "Fermer";
    x.insertAdjacentHTML("afterbegin", iconSvg("x"));
    t.append(x);
    strip.append(t);
  });
  const plus = el("button", "tnew");
  plus.type = "button";
  plus.title = "Ouvrir un autre PDF dans un nouvel onglet";
  plus.setAttribute("aria-label", "Nouvel onglet");
  plus.insertAdjacentHTML("afterbegin", iconSvg("plus"));
  strip.append(plus);
  strip.querySelector(".tab.on")?.scrollIntoView({ block: "nearest", inline: "nearest" });
}

function tabIndexOf(e) {
  const t = e.target.closest(".tab");
  return t ? Number(t.dataset.idx) : -1;
}

function clearMarks() {
  for (const t of $$("#tabs .tab")) t.classList.remove("drop-l", "drop-r", "dragging");
}

function initTabs() {
  const strip = $("#tabs");
  strip.addEventListener("click", (e) => {
    if (e.target.closest(".tnew")) return $("#fPdf").click();
    const i = tabIndexOf(e);
    if (i < 0) return;
    if (e.target.closest(".tclose")) closeTab(i);
    else switchTab(i);
  });
  // Middle button: no auto-scroll on press, close on release.
  strip.addEventListener("mousedown", (e) => e.button === 1 && tabIndexOf(e) >= 0 && e.preventDefault());
  strip.addEventListener("auxclick", (e) => {
    const i = tabIndexOf(e);
    if (e.button === 1 && i >= 0) {
      e.preventDefault();
      closeTab(i);
    }
  });
  strip.addEventListener("dragstart", (e) => {
    const i = tabIndexOf(e);
    if (i < 0) return;
    dragFrom = i;
    e.dataTransfer.setData("text/plain", "tab");
    e.dataTransfer.effectAllowed = "move";
    const t = e.target.closest(".tab");
    setTimeout(() => t.classList.add("dragging"), 0);
  });
  strip.addEventListener("dragover", (e) => {
    const i = tabIndexOf(e);
    if (dragFrom < 0 || i < 0) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "move";
    const t = e.target.closest(".tab");
    const r = t.getBoundingClientRect();
    const right = e.clientX > r.left + r.width / 2;
    for (const o of $$("#tabs .tab")) if (o !== t) o.classList.remove("drop-l", "drop-r");
    t.classList.toggle("drop-l", !right);
    t.classList.toggle("drop-r", right);
  });
  strip.addEventListener("drop", (e) => {
    const i = tabIndexOf(e);
    if (dragFrom < 0 || i < 0) return;
    e.preventDefault();
    const r = e.target.closest(".tab").getBoundingClientRect();
    const from = dragFrom;
    dragFrom = -1;
    clearMarks();
    moveTab(from, dropPos(from, i, e.clientX > r.left + r.width / 2));
  });
  strip.addEventListener("dragend", () => {
    dragFrom = -1;
    clearMarks();
  });
}

export {
  afterClose, dropPos, reorder, stripSignature, clearActive, detachTab, attachTab, switchTab,
  closeTab, moveTab, renderTabs, showEmpty, initTabs,
};
