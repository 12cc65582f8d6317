// The toast line and the busy overlay.
import { $ } from "./util.js";

let toastTimer = 0;

/** Shows `msg` in the toast line for `ms` milliseconds; a new toast replaces the one shown. */
function toast(msg, ms = 3600) {
  const t = $("#toast");
  t.textContent = msg;
  t.hidden = false;
  t.classList.add("show");
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => {
    t.classList.remove("show");
    t.hidden = true;
  }, ms);
}

/** A toast shown later, as the loader does once the document is on screen. */
function toastLater(msg, ms, delay) {
  setTimeout(() => toast(msg, ms), delay);
}

/** Shows or hides the busy overlay; a message stays until the next one. */
function busy(on, msg) {
  const b = $("#busy");
  if (msg != null) $("#busyMsg").textContent = msg;
  b.hidden = !on;
}

export { toast, toastLater, busy };
