// The viewer's own modal dialogs: password, unsaved changes, file name.
import { S } from "./state.js";
import { $ } from "./util.js";

/** A typed file name made safe: no final ".pdf", runs of reserved characters become "-"; null when empty. */
function cleanName(v) {
  const s = String(v ?? "")
    .trim()
    .replace(/\.pdf$/i, "")
    .replace(/[\\/:*?"<>|]+/g, "-")
    .trim();
  return s || null;
}

/**
 * Shows a dialog and answers once one of its `answers` fires: a map from button id to the answer,
 * plus optional `enter` and `escape` answers (functions of nothing). Every handler goes on closing.
 */
function ask(id, answers, { enter, escape, input } = {}) {
  const modal = $("#" + id);
  return new Promise((resolve) => {
    const offs = [];
    const on = (target, type, fn) => {
      target.addEventListener(type, fn);
      offs.push(() => target.removeEventListener(type, fn));
    };
    const done = (value) => {
      for (const off of offs) off();
      modal.hidden = true;
      resolve(value);
    };
    for (const [btn, value] of Object.entries(answers)) on($("#" + btn), "click", () => done(value()));
    on(document, "keydown", (e) => {
      if (e.key === "Escape" && escape) {
        e.preventDefault();
        done(escape());
      } else if (e.key === "Enter" && enter && e.target === input) {
        e.preventDefault();
        done(enter());
      }
    });
    modal.hidden = false;
  });
}

function focusSoon(input, select) {
  setTimeout(() => {
    input.focus();
    if (select) input.select();
  }, 30);
}

/** Asks for a document's password; answers the text typed, or null when cancelled. */
function askPw(wrong) {
  const input = $("#pwIn");
  input.value = "";
  $("#pwHead").textContent = wrong ? "Mot de passe incorrect" : "Document protégé";
  $("#modal").classList.toggle("wrong", Boolean(wrong));
  focusSoon(input, false);
  const typed = () => input.value;
  const none = () => null;
  return ask("modal", { pwOk: typed, pwNo: none }, { enter: typed, escape: none, input }).then((v) => {
    input.value = ""; // the password goes to pdf.js only
    return v;
  });
}

/** Asks for a file name; answers the cleaned name or null. */
function askName(def) {
  const input = $("#saIn");
  input.value = def ?? "";
  focusSoon(input, true);
  const typed = () => cleanName(input.value);
  const none = () => null;
  return ask("modal3", { saOk: typed, saNo: none }, { enter: typed, escape: none, input });
}

/** Asks whether to drop unsaved changes; without `force` a clean document answers true at once. */
async function confirmDiscard(force) {
  if (!force && !S.dirty) return true;
  return ask("modal2", { cfOk: () => true, cfNo: () => false });
}

export { cleanName, askPw, askName, confirmDiscard };
