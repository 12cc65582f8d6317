// The capture bar: the last zone capture, with copy, download and close.
import { DL } from "./save.js";
import { S } from "./state.js";
import { toast } from "./ui.js";
import { $ } from "./util.js";

/** Hides the bar and releases the capture. */
function closeShot() {
  $("#shotBar").hidden = true;
  $("#shotImg").removeAttribute("src");
  if (S.shotUrl) URL.revokeObjectURL(S.shotUrl);
  S.shotUrl = undefined;
  S.shotBlob = undefined;
}

async function copyShot() {
  try {
    await navigator.clipboard.write([new ClipboardItem({ "image/png": S.shotBlob })]);
    toast("Image copiée dans le presse-papiers.");
  } catch (e) {
    console.warn(e);
    toast("La copie a échoué : votre navigateur ne le permet peut-être pas ici.");
  }
}

async function saveShot() {
  try {
    const data = new Uint8Array(await S.shotBlob.arrayBuffer());
    await DL.save({ filename: S.name + "-capture.png", data });
  } catch (e) {
    if (e?.name === "AbortError") return; // the user declined
    console.warn(e);
    toast("Le téléchargement a échoué.");
  }
}

function initShotBar() {
  $("#shotCopy").addEventListener("click", copyShot);
  $("#shotSave").addEventListener("click", saveShot);
  $("#shotClose").addEventListener("click", closeShot);
}

export { closeShot, initShotBar };
