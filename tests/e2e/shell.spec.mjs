// The shell: buttons without a document, title and theme mirrored to the host, the hidden switch,
// tool hints, menus, dialogs and the About screen; and the browser fallbacks without the host.
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { expectActive, expectTabs, expectToast } from "./support/viewer.mjs";

const NEED_DOC = "Ouvrez d'abord un PDF.";

async function openOne(app, name = "note") {
  const file = await writePdf(tempDir(), `${name}.pdf`, await textPdf({ pages: 2 }));
  await app.open([file]);
  await expectActive(app.page, name);
}

/** Records the page's requests to a host endpoint and lets them through. */
async function recordRequests(page, endpoint) {
  const seen = [];
  await page.route(`**/api/${endpoint}**`, async (route) => {
    const req = route.request();
    seen.push({ url: new URL(req.url()), body: req.postData(), header: await req.headerValue("x-ondrafel") });
    await route.continue();
  });
  return seen;
}

test("with no document the document buttons are off and the title is the product's", async ({ app }) => {
  const page = app.page;
  await expect(page).toHaveTitle("Ondra Fel");
  for (const id of ["bSave", "bSaveAs", "bPrint", "bUndo", "bRedo", "bThumbs", "bPrev", "bNext", "bZout", "bZin", "bSearch", "bMerge", "bSign", "bStamp"]) {
    await expect(page.locator("#" + id), id).toBeDisabled();
  }
  for (const id of ["bOpen", "bSettings", "pgIn", "bSpecial"]) await expect(page.locator("#" + id), id).toBeEnabled();
  await expect(page.locator("#bOcr")).toBeHidden();
  await expect(page.locator("#tabs")).toBeHidden();
  await expect(page.locator("#empty")).toBeVisible();
  await expect(page.locator("#tools .tool.on")).toHaveAttribute("data-tool", "hand");
  await expect(page.locator("#viewer")).toHaveClass("tool-hand");
});

test("the title goes to the host when it changes", async ({ app }) => {
  const seen = await recordRequests(app.page, "title");
  await openOne(app, "Contrat");
  await expect.poll(() => seen.map((r) => r.body)).toContain("Ondra Fel — Contrat");
  expect(seen.every((r) => r.header === "1")).toBe(true);
  await expect(app.page.locator("#bSave")).toBeEnabled();
  await expect(app.page.locator("#bNext")).toBeEnabled();
  await expect(app.page.locator("#bPrev")).toBeDisabled();
});

test("three right clicks on the settings button flip the credit-note switch, which survives a reload", async ({ app }) => {
  const page = app.page;
  const gear = page.locator("#bSettings");
  const flip = async () => {
    for (let i = 0; i < 3; i++) await gear.click({ button: "right" });
  };
  await flip();
  await expectToast(page, "Fonction « Invoice → CN » activée.");
  await expect(page.locator("html")).toHaveClass(/cn-on/);
  await expect(page.locator("#setMenu")).toBeHidden();
  await page.locator("#bSpecial").click();
  await expect(page.locator("#spMenu .mi")).toHaveText(["Invoice → CN", "Split view✓", "Envoyer par email", "Extraire les images (zip)"]);
  await page.keyboard.press("Escape");
  await expect(page.locator("#spMenu")).toBeHidden();

  await page.reload();
  await expect(page.locator("html")).toHaveClass(/cn-on/);
  await flip();
  await expectToast(page, "Fonction « Invoice → CN » masquée.");
  await expect(page.locator("html")).not.toHaveClass(/cn-on/);
  await page.locator("#bSpecial").click();
  await expect(page.locator("#spCn")).toBeHidden();
});

test("choosing Sombre applies the dark theme, keeps it, and tells the host", async ({ app }) => {
  const page = app.page;
  const seen = await recordRequests(page, "theme");
  await page.locator("#bSettings").click();
  await expect(page.locator("#setMenu")).toBeVisible();
  await expect(page.locator("#themeSel")).toHaveValue("auto");
  await page.locator("#themeSel").selectOption("dark");
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  await expect(page.locator("#topbar")).toHaveCSS("background-color", "rgb(26, 32, 42)");
  await expect.poll(() => seen.map((r) => r.url.search)).toContain("?mode=dark&bg=1a202a&fg=e5e9f1");

  await page.reload();
  await expect(page.locator("html")).toHaveAttribute("data-theme", "dark");
  await page.locator("#bSettings").click();
  await expect(page.locator("#themeSel")).toHaveValue("dark");
  await page.locator("#themeSel").selectOption("light");
  await expect(page.locator("#topbar")).toHaveCSS("background-color", "rgb(246, 247, 249)");
});

test("automatic follows the system: a dark system gives the dark colours and a dark title bar", async ({ app }) => {
  const page = app.page;
  const seen = await recordRequests(page, "theme");
  await page.emulateMedia({ colorScheme: "dark" });
  await expect(page.locator("#topbar")).toHaveCSS("background-color", "rgb(26, 32, 42)");
  await expect(page.locator("html")).not.toHaveAttribute("data-theme", /./);
  await expect.poll(() => seen.map((r) => r.url.searchParams.get("mode"))).toContain("dark");
});

test("each tool's hint shows once, and only with a document", async ({ app }) => {
  const page = app.page;
  const toastEl = page.locator("#toast");
  await page.locator('[data-tool="edit"]').click();
  await expect(page.locator("#viewer")).toHaveClass("tool-edit");
  await expect(toastEl).toBeHidden();
  await openOne(app);
  await page.locator('[data-tool="rect"]').click();
  await expectToast(page, "Faites glisser sur la page pour dessiner un rectangle.");
  await page.evaluate(() => (document.getElementById("toast").hidden = true));
  await page.locator('[data-tool="hand"]').click();
  await page.locator('[data-tool="rect"]').click();
  await expect(toastEl).toBeHidden();
  await expect(page.locator("#tools .tool.on")).toHaveCount(1);
  await expect(page.locator("#tools .tool.on")).toHaveAttribute("data-tool", "rect");
});

test("Spécial without a document asks to open one; menus close on a press outside", async ({ app }) => {
  const page = app.page;
  await page.locator("#bSpecial").click();
  await expect(page.locator("#spMenu")).toBeVisible();
  await expect(page.locator("#bSpecial")).toHaveClass(/\bon\b/);
  await page.locator("#spSplit").click();
  await expect(page.locator("#spMenu")).toBeHidden();
  await expectToast(page, NEED_DOC);

  await page.locator("#bOpen").click();
  await expect(page.locator("#openMenu")).toBeVisible();
  await expect(page.locator("#openRecent")).toHaveText("Aucun fichier récent");
  await page.locator("#bSettings").click(); // opening one closes the other
  await expect(page.locator("#openMenu")).toBeHidden();
  await expect(page.locator("#setMenu")).toBeVisible();
  await page.mouse.click(700, 600);
  await expect(page.locator("#setMenu")).toBeHidden();
});

test("the About screen shows the version, the links and the licences", async ({ app }) => {
  const page = app.page;
  await page.locator("#bSettings").click();
  await page.locator("#setAbout").click();
  const about = page.locator("#about");
  await expect(about.locator("h1")).toHaveText("Ondra Fel v67");
  await expect(about.getByRole("link", { name: "Politique de confidentialité" })).toHaveAttribute("href", /privacy\.html$/);
  await expect(about.getByRole("link", { name: "Aide et contact" })).toHaveAttribute("target", "_blank");
  await expect(about.locator("h2")).toHaveText("Licences / Open-source licenses");
  await expect(about).toContainText("pdf.js — Apache License 2.0");
  await expect(about).toContainText("Permission is hereby granted, free of charge");
  await about.getByRole("button", { name: "Fermer" }).click();
  await expect(about).toHaveCount(0);
});

test("the file-name dialog answers the cleaned name; Escape answers nothing", async ({ app }) => {
  const page = app.page;
  const ask = () => page.evaluate(async () => (await import("/dialogs.js")).askName("rapport"));
  let answer = ask();
  await expect(page.locator("#modal3")).toBeVisible();
  await expect(page.locator("#saIn")).toBeFocused();
  await page.keyboard.type("Devis: mars/avril.PDF");
  await page.keyboard.press("Enter");
  expect(await answer).toBe("Devis- mars-avril");
  answer = ask();
  await expect(page.locator("#saIn")).toHaveValue("rapport");
  await page.keyboard.press("Escape");
  expect(await answer).toBe(null);
  await expect(page.locator("#modal3")).toBeHidden();
});

test.describe("in a plain browser, without the host", () => {
  test.beforeEach(async ({ page }) => {
    // The document's marker cannot switch this back on.
    await page.addInitScript(() => Object.defineProperty(window, "__DESKTOP__", { value: false, writable: false }));
  });

  test("a failing picker falls back to the file input, a cancelled one does nothing", async ({ app }) => {
    const page = app.page;
    await page.evaluate(() => {
      window.pickerAnswers = ["abort", "broken"];
      window.showOpenFilePicker = async () => {
        const what = window.pickerAnswers.shift();
        throw new DOMException("picker " + what, what === "abort" ? "AbortError" : "SecurityError");
      };
    });
    let choosers = 0;
    page.on("filechooser", () => choosers++);
    await page.locator("#bOpen2").click();
    await page.waitForTimeout(300);
    expect(choosers).toBe(0);
    const chooser = page.waitForEvent("filechooser");
    await page.locator("#bOpen2").click();
    const file = await writePdf(tempDir(), "local.pdf", await textPdf());
    await (await chooser).setFiles([file]);
    await expectActive(page, "local");
  });

  test("files from the picker open with their handles; the recent list is the page's own", async ({ app }) => {
    const page = app.page;
    const bytes = Array.from(await textPdf({ pages: 2 }));
    await page.evaluate((bytes) => {
      const handle = (name) => ({ kind: "file", name, getFile: async () => new File([Uint8Array.from(bytes)], name, { type: "application/pdf" }) });
      window.showOpenFilePicker = async (opts) => {
        window.pickerOptions = opts;
        return [handle("alpha.pdf"), handle("beta.pdf")];
      };
    }, bytes);
    await page.locator("#bOpen2").click();
    await expectTabs(page, ["alpha", "beta"]);
    await expectActive(page, "beta");
    const opts = await page.evaluate(() => window.pickerOptions);
    expect(opts).toEqual({ multiple: true, types: [{ description: "Document PDF", accept: { "application/pdf": [".pdf"] } }] });
    expect(await page.evaluate(async () => (await import("/state.js")).S.fileHandle?.name)).toBe("beta.pdf");

    // Files from the plain input are remembered without a handle, and cannot be reopened from the list.
    const chooser = page.waitForEvent("filechooser");
    await page.locator("#tabs .tnew").click();
    await (await chooser).setFiles([await writePdf(tempDir(), "gamma.pdf", Uint8Array.from(bytes))]);
    await expectActive(page, "gamma");
    await page.locator("#bOpen").click();
    await expect(page.locator("#openRecent .mi").first()).toHaveText("gamma.pdf");
    await page.locator("#openRecent .mi").first().click();
    await expectToast(page, "Utilisez « Parcourir… » pour rouvrir ce fichier.");
  });
});
