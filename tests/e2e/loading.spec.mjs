// Every way a PDF comes in: handed over by the launcher, the Open dialog and its fallbacks, the
// page's file input, a drop, the recent list; passwords, damaged files, files that are no PDF, and
// the scan test.
import fs from "node:fs";
import path from "node:path";
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { LOAD, expectActive, expectTabs, expectToast, dropFiles, withState } from "./support/viewer.mjs";
import { encryptPdf, plainPdf, scanPdf, truncated, wholePages, wordsPdf } from "../fixtures/loading/fixtures.mjs";

const NOT_PDF = "Impossible d'ouvrir ce fichier : est-il bien un PDF valide ?";

test("two paths handed over open as two tabs, and the title follows the active one", async ({ app }) => {
  const dir = tempDir();
  const a = await writePdf(dir, "Rapport annuel.pdf", await textPdf({ pages: 3 }));
  const b = await writePdf(dir, "Devis.PDF", await textPdf({ pages: 1 }));
  await app.open([a, b]);
  await expectTabs(app.page, ["Rapport annuel", "Devis"]);
  await expectActive(app.page, "Devis");
  await expect(app.page.locator("#tabs .tab.on")).toHaveAttribute("title", "Devis.pdf");
  await app.page.locator("#tabs .tab").first().click();
  await expectActive(app.page, "Rapport annuel");
  await expect(app.page.locator("#pgTot")).toHaveText("/ 3");
  await expect(app.page.locator("#tabs .tab.on")).toHaveAttribute("aria-selected", "true");
});

test("an encrypted PDF asks for its password until cancelled, and the previous tab comes back", async ({ app }) => {
  const dir = tempDir();
  const before = await writePdf(dir, "avant.pdf", await textPdf());
  const plain = await writePdf(dir, "clair.pdf", await textPdf({ title: "Secret" }));
  const secret = encryptPdf(plain, path.join(dir, "secret.pdf"), "sesame");
  const page = app.page;
  await app.open([before]);
  await expectActive(page, "avant");

  await app.open([secret]);
  await expect(page.locator("#modal")).toBeVisible(LOAD);
  await expect(page.locator("#pwHead")).toHaveText("Document protégé");
  await expect(page.locator("#pwIn")).toBeFocused();
  await page.locator("#pwIn").fill("faux");
  await page.keyboard.press("Enter");
  await expect(page.locator("#pwHead")).toHaveText("Mot de passe incorrect", LOAD);
  await expect(page.locator("#pwIn")).toHaveValue("");
  await page.keyboard.press("Escape");
  await expect(page.locator("#modal")).toBeHidden();
  await expectToast(page, "Ouverture annulée.");
  await expectActive(page, "avant");
  await expect(page.locator("#tabs")).toBeHidden();

  await app.open([secret]);
  await page.locator("#pwIn").fill("sesame");
  await page.locator("#pwOk").click();
  await expectActive(page, "secret");
  await expectTabs(page, ["avant", "secret"]);
  expect(await withState(page, (S) => S.enc)).toBe(true);
  app.consoleErrors.length = 0; // the cancelled load is logged
});

test("a PDF cut to 70 % opens with its readable pages and says it is damaged", async ({ app }) => {
  const full = plainPdf({ pages: 10 });
  const cut = truncated(full, 0.7);
  const file = await writePdf(tempDir(), "coupé.pdf", cut);
  await app.open([file]);
  await expectActive(app.page, "coupé");
  await expect(app.page.locator("#pgTot")).toHaveText(`/ ${wholePages(full, cut.length)}`);
  await expectToast(app.page, "Ce PDF est endommagé ou incomplet : seules les pages lisibles ont été récupérées.");
});

test("a file that is not a PDF is refused with a clear message and nothing opens", async ({ app }) => {
  const dir = tempDir();
  const fake = path.join(dir, "lettre.pdf");
  fs.writeFileSync(fake, "Bonjour,\nceci est une lettre, pas un PDF.\n");
  await app.open([fake]);
  await expectToast(app.page, NOT_PDF);
  await expect(app.page.locator("#empty")).toBeVisible();
  await expect(app.page).toHaveTitle("Ondra Fel");
  await expect(app.page.locator("#bSave")).toBeDisabled();
  app.consoleErrors.length = 0;
});

test("a scanned PDF shows the OCR button, a text PDF does not, and each tab keeps its own", async ({ app }) => {
  const dir = tempDir();
  const scan = await writePdf(dir, "scan.pdf", await scanPdf({ pages: 3 }));
  const words = await writePdf(dir, "texte.pdf", await wordsPdf());
  const ocr = app.page.locator("#bOcr");
  await app.open([scan]);
  await expectActive(app.page, "scan");
  await expect(ocr).toBeVisible(LOAD);
  await expect(ocr).toHaveText("Reconnaître le texte (OCR)");
  await app.open([words]);
  await expectActive(app.page, "texte");
  await expect(ocr).toBeHidden();
  await app.page.locator("#tabs .tab").first().click();
  await expectActive(app.page, "scan");
  await expect(ocr).toBeVisible();
});

test("files opened at once while the scan test runs keep their own verdicts", async ({ app }) => {
  const dir = tempDir();
  const scan = await writePdf(dir, "scan.pdf", await scanPdf({ pages: 3 }));
  const words = await writePdf(dir, "texte.pdf", await wordsPdf());
  await app.open([scan, words]);
  await expectTabs(app.page, ["scan", "texte"]);
  await expect(app.page.locator("#bOcr")).toBeHidden();
  await app.page.locator("#tabs .tab").first().click();
  await expect(app.page.locator("#bOcr")).toBeVisible();
});

test("without the system dialog, Parcourir… falls back to the page's input; its files are stashed and listed as copies", async ({ app }) => {
  const page = app.page;
  // Headless: no display for the host's dialog program, whatever this machine has installed.
  await page.route("**/api/pickopen", (r) => r.fulfill({ status: 500, body: "Open dialog unavailable: no display" }));
  const dir = tempDir();
  const one = await writePdf(dir, "un.pdf", await textPdf({ title: "Un" }));
  const two = await writePdf(dir, "deux.pdf", await textPdf({ title: "Deux" }));
  const handed = await writePdf(dir, "remis.pdf", await textPdf({ title: "Remis" }));
  await app.open([handed]);
  await expectActive(page, "remis");

  await page.locator("#bOpen").click();
  await expect(page.locator("#openMenu")).toBeVisible();
  const chooser = page.waitForEvent("filechooser");
  await page.locator("#omBrowse").click();
  await (await chooser).setFiles([one, two]);
  await expectTabs(page, ["remis", "un", "deux"]);
  await expectActive(page, "deux");

  await page.locator("#bOpen").click();
  const items = page.locator("#openRecent .mi");
  await expect(items).toHaveText(["deux.pdf", "un.pdf", "remis.pdf"]);
  await expect(items.first()).toHaveAttribute("title", "deux.pdf");
  expect(fs.readdirSync(path.join(app.host.dataDir, "dropped")).sort()).toEqual(["deux.pdf", "un.pdf"]);

  // A stored copy opens without a save-back target and is not stashed a second time.
  await items.nth(1).click();
  await expect(page.locator("#openMenu")).toBeHidden();
  await expectTabs(page, ["remis", "un", "deux", "un"]);
  expect(await withState(page, (S) => [S.fileToken, S.fileHandle])).toEqual([null, null]);
  expect(await withState(page, (S) => S.tabs.length)).toBe(4);
  app.consoleErrors.length = 0; // the failed dialog request is logged by the browser
});

test("a cancelled system dialog does nothing", async ({ app }) => {
  await app.page.route("**/api/pickopen", (r) => r.fulfill({ status: 200, contentType: "application/json", body: '{"cancelled":true}' }));
  let chooser = false;
  app.page.on("filechooser", () => (chooser = true));
  await app.page.locator("#bOpen2").click();
  await app.page.waitForTimeout(300);
  expect(chooser).toBe(false);
  await expect(app.page.locator("#empty")).toBeVisible();
});

test("a drop opens every PDF in it and ignores the pictures beside them", async ({ app }) => {
  const pdfA = await textPdf({ title: "A" });
  const pdfB = await textPdf({ title: "B" });
  await dropFiles(app.page, [
    { name: "photo.png", type: "image/png", bytes: Buffer.from("not really a picture") },
    { name: "a.pdf", type: "application/pdf", bytes: pdfA },
    { name: "B.PDF", type: "", bytes: pdfB },
  ]);
  await expectTabs(app.page, ["a", "B"]);
  await expectActive(app.page, "B");
});

test("files dropped one after another while the first still loads open in turn, each whole", async ({ app }) => {
  const long = await textPdf({ pages: 30, title: "Long" });
  const short = await textPdf({ pages: 1, title: "Court" });
  await app.page.evaluate(
    ([long, short]) => {
      const drop = (name, bytes) => {
        const dt = new DataTransfer();
        dt.items.add(new File([Uint8Array.from(bytes)], name, { type: "application/pdf" }));
        document.getElementById("viewer").dispatchEvent(new DragEvent("drop", { dataTransfer: dt, bubbles: true, cancelable: true }));
      };
      drop("long.pdf", long);
      drop("court.pdf", short);
      drop("long2.pdf", long);
    },
    [Array.from(long), Array.from(short)],
  );
  await expectTabs(app.page, ["long", "court", "long2"]);
  await expectActive(app.page, "long2");
  const docs = await withState(app.page, (S) => S.tabs.map((t) => (t.snap ? [t.snap.name, t.snap.pages.length] : [S.name, S.pages.length])));
  expect(docs).toEqual([["long", 30], ["court", 1], ["long2", 30]]);
});

test("a recent entry whose file is gone says so", async ({ app }) => {
  const dir = tempDir();
  const file = await writePdf(dir, "parti.pdf", await textPdf());
  await app.open([file]);
  await expectActive(app.page, "parti");
  fs.rmSync(file);
  await app.page.locator("#bOpen").click();
  await app.page.locator("#openRecent .mi", { hasText: "parti.pdf" }).click();
  await expectToast(app.page, "Fichier introuvable : il a peut-être été déplacé ou supprimé.");
});
