// Helpers for end-to-end tests of the viewer: waiting for documents, reading the tab strip and the
// toast line, and reaching the page's own modules.
import { expect } from "@playwright/test";

// A document arrives at the next heartbeat (2 s) and then loads: give a busy machine some room.
export const LOAD = { timeout: 30_000 };

/** Waits until `name` is the active document, shown and no longer loading. */
export async function expectActive(page, name) {
  await expect(page).toHaveTitle(`Ondra Fel — ${name}`, LOAD);
  await expect(page.locator("#busy")).toBeHidden(LOAD);
  await expect(page.locator("#pages .page").first()).toBeVisible(LOAD);
}

/** Waits until the strip shows these tab names, in order. */
export async function expectTabs(page, names) {
  await expect(page.locator("#tabs .tab .tname")).toHaveText(names, LOAD);
}

/** Waits until the toast line shows `text`. */
export async function expectToast(page, text) {
  await expect(page.locator("#toast")).toHaveText(text, LOAD);
  await expect(page.locator("#toast")).toBeVisible();
}

/** Runs `fn(S)` in the page with its state record, e.g. to mark a document as changed. */
export function withState(page, fn, arg) {
  return page.evaluate(
    async ({ body, arg }) => {
      const { S } = await import("/state.js");
      const { syncUi } = await import("/sync.js");
      const out = new Function("S", "arg", `return (${body})(S, arg);`)(S, arg);
      syncUi();
      return out;
    },
    { body: fn.toString(), arg },
  );
}

/** Drops files on the document area as a drag from the desktop would: `[{name, type, bytes}]`. */
export function dropFiles(page, files) {
  return page.evaluate(
    (files) => {
      const dt = new DataTransfer();
      for (const f of files) dt.items.add(new File([Uint8Array.from(f.bytes)], f.name, { type: f.type }));
      const area = document.getElementById("viewer");
      const at = { dataTransfer: dt, bubbles: true, cancelable: true, clientX: 600, clientY: 400 };
      area.dispatchEvent(new DragEvent("dragover", at));
      area.dispatchEvent(new DragEvent("drop", at));
    },
    files.map((f) => ({ ...f, bytes: Array.from(f.bytes) })),
  );
}
