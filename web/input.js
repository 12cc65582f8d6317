// Pointer input outside the buttons. For now: files dropped on the document area.
import { addImageFile } from "./images.js";
import { isPdfFile, tryOpen } from "./opening.js";
import { $ } from "./util.js";

/** What a drop of `files` does: every PDF opens (other files are ignored), else pictures are placed. */
function dropPlan(files) {
  const pdfs = files.filter(isPdfFile);
  if (pdfs.length) return { pdfs, images: [] };
  return { pdfs: [], images: files.filter((f) => /^image\//i.test(f.type || "")) };
}

function carriesFiles(e) {
  return Array.from(e.dataTransfer?.types || []).includes("Files");
}

function pageAt(x, y) {
  const page = document.elementFromPoint(x, y)?.closest?.(".page");
  return page ? Number(page.dataset.n) : null;
}

function initInput() {
  const area = $("#viewer");
  const zone = $("#drop");
  area.addEventListener("dragover", (e) => {
    if (!carriesFiles(e)) return;
    e.preventDefault();
    e.dataTransfer.dropEffect = "copy";
    zone.classList.add("over");
  });
  area.addEventListener("dragleave", (e) => {
    if (!area.contains(e.relatedTarget)) zone.classList.remove("over");
  });
  area.addEventListener("drop", (e) => {
    zone.classList.remove("over");
    if (!carriesFiles(e)) return;
    e.preventDefault();
    const plan = dropPlan(Array.from(e.dataTransfer.files));
    for (const f of plan.pdfs) tryOpen(f);
    const n = pageAt(e.clientX, e.clientY);
    for (const f of plan.images) addImageFile(f, n, { clientX: e.clientX, clientY: e.clientY });
  });
}

export { dropPlan, initInput };
