// Tabs: closing, unsaved changes, dragging to reorder, the middle button, and what a tab keeps.
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { expectActive, expectTabs, withState } from "./support/viewer.mjs";

async function openThree(app) {
  const dir = tempDir();
  const files = [];
  for (const [name, pages] of [["un", 2], ["deux", 5], ["trois", 3]]) {
    files.push(await writePdf(dir, `${name}.pdf`, await textPdf({ pages, title: name })));
  }
  await app.open(files);
  await expectTabs(app.page, ["un", "deux", "trois"]);
  await expectActive(app.page, "trois");
}

const tab = (page, i) => page.locator("#tabs .tab").nth(i);

test("closing tabs: the middle one shows its right neighbour, the last one the new last, one before the active keeps it", async ({ app }) => {
  const page = app.page;
  await openThree(app);
  await tab(page, 1).click();
  await expectActive(page, "deux");
  await tab(page, 1).locator(".tclose").click();
  await expectTabs(page, ["un", "trois"]);
  await expectActive(page, "trois");
  await expect(page.locator("#pgTot")).toHaveText("/ 3");

  await tab(page, 0).locator(".tclose").click(); // before the active one
  await expect(page.locator("#tabs")).toBeHidden(); // one tab left: no strip
  await expectActive(page, "trois");
  expect(await withState(page, (S) => [S.ti, S.tabs.length])).toEqual([0, 1]);

  await page.evaluate(async () => (await import("/tabs.js")).closeTab(0));
  await expect(page).toHaveTitle("Ondra Fel");
  await expect(page.locator("#empty")).toBeVisible();
  await expect(page.locator("#bSave")).toBeDisabled();
});

test("a tab with unsaved changes asks before closing, and staying keeps everything", async ({ app }) => {
  const page = app.page;
  await openThree(app);
  await withState(page, (S) => (S.dirty = true));
  await expect(page).toHaveTitle("Ondra Fel — trois •");
  await expect(tab(page, 2).locator(".dot")).toHaveAttribute("title", "Modifications non enregistrées");

  await tab(page, 2).locator(".tclose").click();
  await expect(page.locator("#modal2")).toBeVisible();
  await expect(page.locator("#cfMsg")).toHaveText("« trois » contient des modifications non enregistrées. Les fermer les fera perdre.");
  await page.locator("#cfNo").click();
  await expect(page.locator("#modal2")).toBeHidden();
  await expectTabs(page, ["un", "deux", "trois"]);
  await expect(page).toHaveTitle("Ondra Fel — trois •");

  // A parked tab with changes asks too.
  await tab(page, 0).click();
  await expectActive(page, "un");
  await tab(page, 2).locator(".tclose").click();
  await page.locator("#cfOk").click();
  await expectTabs(page, ["un", "deux"]);
  await expectActive(page, "un");
});

test("dragging a tab moves it, and the active document stays active", async ({ app }) => {
  const page = app.page;
  await openThree(app);
  const box = await tab(page, 2).boundingBox();
  await tab(page, 0).dragTo(tab(page, 2), { targetPosition: { x: box.width - 6, y: box.height / 2 } });
  await expectTabs(page, ["deux", "trois", "un"]);
  await expect(page.locator("#tabs .tab.on .tname")).toHaveText("trois");
  expect(await withState(page, (S) => S.ti)).toBe(1);

  await tab(page, 1).dragTo(tab(page, 0), { targetPosition: { x: 6, y: box.height / 2 } });
  await expectTabs(page, ["trois", "deux", "un"]);
  await expect(page.locator("#tabs .tab.dragging, #tabs .tab.drop-l, #tabs .tab.drop-r")).toHaveCount(0);
});

test("the middle button closes a tab", async ({ app }) => {
  await openThree(app);
  await tab(app.page, 0).click({ button: "middle" });
  await expectTabs(app.page, ["deux", "trois"]);
  await expectActive(app.page, "trois");
});

test("switching away and back restores the zoom, the page and the history", async ({ app }) => {
  const page = app.page;
  await openThree(app);
  await tab(page, 1).click();
  await expectActive(page, "deux");
  await page.locator("#bZin").click();
  await page.locator("#pgIn").fill("4");
  await page.locator("#pgIn").press("Enter");
  await expect(page.locator("#pgIn")).toHaveValue("4");
  await withState(page, (S) => {
    S.hist = ["[]", "[1]"];
    S.hi = 1;
  });
  const zoom = await page.locator("#zLbl").textContent();

  await tab(page, 0).click();
  await expectActive(page, "un");
  await expect(page.locator("#bUndo")).toBeDisabled();
  await tab(page, 1).click();
  await expectActive(page, "deux");
  await expect(page.locator("#zLbl")).toHaveText(zoom);
  await expect(page.locator("#pgIn")).toHaveValue("4");
  await expect(page.locator("#pgTot")).toHaveText("/ 5");
  await expect(page.locator("#bUndo")).toBeEnabled();
});

test("the + of the strip opens the page's file input", async ({ app }) => {
  await openThree(app);
  const chooser = app.page.waitForEvent("filechooser");
  await app.page.locator("#tabs .tnew").click();
  const fc = await chooser;
  expect(fc.isMultiple()).toBe(true);
  await fc.setFiles([]);
});

test("leaving the page with unsaved changes in a parked tab only is still held back", async ({ app }) => {
  const page = app.page;
  await openThree(app);
  await withState(page, (S) => (S.tabs[0].snap.dirty = true));
  await expect(page).toHaveTitle("Ondra Fel — trois");
  await page.locator("#pages").click(); // the browser asks only after the user has touched the page
  const dialog = page.waitForEvent("dialog");
  await page.close({ runBeforeUnload: true });
  const d = await dialog;
  expect(d.type()).toBe("beforeunload");
  await d.dismiss();
  expect(page.isClosed()).toBe(false);
});
